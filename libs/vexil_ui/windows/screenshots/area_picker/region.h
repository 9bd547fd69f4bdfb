// Area recording on a picker panel: the record button of the annotate bar makes the selection a
// clip recorder (recordings::area_recording::RegionRecorder, a child of the panel). These calls are
// the panel's side: actions, presses, keys and painting go to the recorder first while it records.
#pragma once

#include <cstdint>

class QKeyEvent;
class QPainter;

namespace vexil_ui::windows::recordings::area_recording {
class RegionRecorder;
}

namespace vexil_ui::windows::screenshots::area_picker {

class ShotAreaPickerView;
struct PickerAction;
struct PointF;

// The panel's recorder while it records; none otherwise.
recordings::area_recording::RegionRecorder* region_recorder(ShotAreaPickerView& view);

// The record action starts recording the settled selection. Answers whether the action was taken
// here.
bool region_take_action(ShotAreaPickerView& view, const PickerAction& action);
// After an annotation action while recording: the layers join the clip.
void region_after_action(ShotAreaPickerView& view, const PickerAction& action);
// A left press: taken by the bars, or kept from starting a new selection.
bool region_take_press(ShotAreaPickerView& view, PointF at);
// Pointer moves with the left button held and the release: the playback bar's timeline drags.
bool region_take_move(ShotAreaPickerView& view, PointF at, bool left_held);
bool region_take_release(ShotAreaPickerView& view);
// Every key while the panel records: the toolbar's keys act, the rest go nowhere (answers true
// whenever a recorder is active). Escape closes the open export, dialog or menu first; then a
// running recording stops into playback (its clip kept), playback steps aside into the mini
// window with the clip, and before a start it leaves area recording.
bool region_take_key(ShotAreaPickerView& view, const QKeyEvent& event);
// A right click or a cancel while a recording runs: it stops into playback and keeps its clip.
// Answers whether it was taken.
bool region_take_cancel(ShotAreaPickerView& view);
void paint_region(ShotAreaPickerView& view, QPainter& painter);
// The panel closes or is parked: the recording goes with it.
void end_region_recording(ShotAreaPickerView& view);

}  // namespace vexil_ui::windows::screenshots::area_picker
