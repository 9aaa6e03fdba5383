#pragma once

// The first half of every sync: the device's schedule and everything it refers to, brought from the
// server into the local folder.
namespace lumora::APIHelper {

// One schedule pass: fetches the schedule, each layout that has not ended and each content description
// they use, then stores them ("ScheduleJson/Schedule.txt", "LayoutJson/Layout_{0}.txt",
// "ContentJson/Content_{0}.txt") with the advertisement slots ("AdTime/ZevazTime.txt", or the folder
// removed), the download list ("DownloadList/DownloadList.txt", or the file removed) and the large-video
// list ("LargeContentList/LargeContentList.txt"). Nothing is stored before every request of the pass
// has been made; each file is replaced whole. A content whose request fails keeps its stored
// description and its media stay listed; a layout whose request fails keeps its stored file and media,
// or is left out without one; the pass is then incomplete. A schedule answer without a layout list, or
// with an end that does not parse, replaces only the stored schedule. True when the pass ran to its
// end. Blocks; call it from the thread pool.
bool ProcessLayoutSchedule();

// Whether the last pass that ran to its end was incomplete.
bool LastSchedulePassIncomplete();

}  // namespace lumora::APIHelper
