// The updater's failures in the user's language: an error of a check, a download or an install,
// and the reason the update state gives for a version that did not come up. The technical text
// stays in the log.
#pragma once

#include <QString>
#include <string>

#include "vexil_updater/error.h"

namespace vexil_ui::windows::app::updater {

QString failure_text(const vexil_updater::UpdateError& error);

// `failure` as the watcher writes it ("did not answer within 90 s", "exited with status 127
// before it answered", ...).
QString rollback_reason_text(const std::string& failure);

}  // namespace vexil_ui::windows::app::updater
