#include "vexil_ui/windows/screenshots/editor/title.h"

#include "vexil_core/log_text.h"
#include "vexil_ui/i18n/i18n.h"

namespace vexil_ui::windows::screenshots::editor {

using i18n::manager::t_arg;

QString window_title(const AnnotateState& state, const QDateTime& opened) {
  const auto& file = state.package_path ? state.package_path : state.image.path;
  const QString name =
      file && !file->filename().empty()
          ? QString::fromStdString(vexil_core::without_reordering(file->filename().string()))
          : t_arg("shot-annotate-title-capture", "date",
                  opened.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
  return t_arg("shot-annotate-title-of", "name", name);
}

}  // namespace vexil_ui::windows::screenshots::editor
