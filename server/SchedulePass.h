#pragma once

// The first half of every sync: the device's schedule and everything it refers to, brought from the
// server into the local folder.
namespace lumora::APIHelper {

// One schedule pass: fetches the schedule, each layout that has not ended and each content description
// they use, then stores them ("ScheduleJson/Schedule.txt", "LayoutJson/Layout_{0}.txt",
// "ContentJson/Content_{0}.txt") with the advertisement slots ("AdTime/ZevazTime.txt", or the folder
// removed), the download list ("DownloadList/DownloadList.txt", or the file removed) and the large-video
// list ("LargeContentList/LargeContentList.txt"). Nothing is stored before every request of the pass
// has been answered, so a failed pass leaves the previous files as they were; each file is replaced
// whole. True when the pass ran to its end. Blocks; call it from the thread pool.
bool ProcessLayoutSchedule();

}  // namespace lumora::APIHelper
