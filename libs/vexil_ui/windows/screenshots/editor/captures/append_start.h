// How an editor starts an append capture once it has hidden itself. The capture road that does
// the work includes the editor, so the editor cannot call it directly: the launch installs it
// here, and tests put a fake in.
#pragma once

#include <cstdint>
#include <functional>

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::screenshots::editor::captures {

using AppendStarter = std::function<void(state::AppState& app, uint64_t seq)>;
// Empty until installed: the editor then only logs the request and shows itself again.
AppendStarter& append_starter();

}  // namespace vexil_ui::windows::screenshots::editor::captures
