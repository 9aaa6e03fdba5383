/*
 * Runs whole download batches against a fake media server and checks every trace they leave: the
 * Range headers asked for, the encrypted bytes on disk, the saved settings, the log, the toasts
 * and the analytics reports. A test registers its media with ServeMedia, writes the download list,
 * sets up faults or leftover files, and then calls RunBatch(), which reads that prepared state.
 * Leftovers matter because the size of a file already in the content folder decides where a
 * transfer resumes. The last two tests drive a single DownloadRequestAsync attempt instead, to
 * look at storage errors on their own.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "DownloadFixture.h"
#include "RangeIgnoringServer.h"
#include "download/DownloadBookkeeping.h"
#include "download/DownloadingHelper.h"
#include "download/EncryptionDecryptionHelper.h"
#include "download/LargeContentDecryption.h"
#include "download/StoredFormat.h"
#include "foundation/LumEventListner.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/SettingsHelper.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using fakecms::Fault;
using fakecms::RecordedRequest;
using fakecms::Reply;
using testing::kMiB;
using testing::OpensslEncrypt;
using testing::Pattern;
using testing::ReadFile;
using testing::WriteFile;

// Counts the batch events and records the finished file ids, so a test can check which
// notifications a batch raised besides what it stored.
class DownloadBatchTest : public testing::DownloadTest {
protected:
    DownloadBatchTest() {
        subscriptions = {LumEventListner::DownloadingBatchStarted().Add([this] { ++started; }),
                         LumEventListner::DownloadingBatchCompleted().Add([this] { ++completed; }),
                         LumEventListner::DownloadingBatchCancelled().Add([this] { ++cancelled; })};
        fileDone = LumEventListner::FileDownloadingCompleted().Add(
            [this](const DownloadItemEventArgs& args) { finishedFiles.push_back(args.Info->FileId()); });
    }
    // The events are reached through static functions and the handlers capture this, so each one
    // has to be removed before the object goes. The indexes follow the order of the constructor's
    // list: started, completed, cancelled.
    ~DownloadBatchTest() override {
        LumEventListner::DownloadingBatchStarted().Remove(subscriptions[0]);
        LumEventListner::DownloadingBatchCompleted().Remove(subscriptions[1]);
        LumEventListner::DownloadingBatchCancelled().Remove(subscriptions[2]);
        LumEventListner::FileDownloadingCompleted().Remove(fileDone);
    }

    // Hands the batch to Finish, so the checks that follow see its final state. Full syncs also
    // keep the failure count and the retry time that some tests read.
    void RunBatch(bool isFullSync = false) {
        auto batch = DownloadingHelper::DownloadContents(isFullSync);
        Finish(batch);
    }

    // One request body is an array of reports, so the arrays are flattened into one list. With a
    // single batch the front is its START and the back its END report.
    std::vector<LumDownloadStartEnd> Intimations() {
        std::vector<LumDownloadStartEnd> sent;
        for (const RecordedRequest& request : server.RequestsTo("/analytics/content-download"))
            for (const auto& entry : json::Json::parse(request.body)) sent.push_back(entry.get<LumDownloadStartEnd>());
        return sent;
    }

    // Gives one element for each request, so the length is the number of attempts and the values
    // show where each one resumed.
    std::vector<std::string> RangesAsked(std::int32_t id) {
        std::vector<std::string> ranges;
        for (const RecordedRequest& request : server.RequestsTo("/media/" + std::to_string(id)))
            ranges.push_back(request.Header("Range"));
        return ranges;
    }

    // Entries are named by the file id taken from the media address, which can differ from the
    // listed media id. The result is null when no entry has the id.
    std::shared_ptr<DownloadInfo> Entry(const std::string& fileId) {
        for (const auto& entry : DownloadingHelper::DownloadFileInfoList())
            if (entry->FileId() == fileId) return entry;
        return nullptr;
    }

    // The state a killed batch left: the entry's last status as given.
    void StoreState(const DownloadContent& media, const std::string& status) {
        DownloadInfoRecord record;
        record.FileId = media.MediaId;
        // A media without a declared size is recorded with size 0.
        record.FileSize = media.MediaSize.value_or(0);
        record.Status = status;
        ASSERT_TRUE(LumUtility::SaveStringToTextFile(json::Json(std::vector<DownloadInfoRecord>{record}).dump(),
                                                     "LastTryDownloadInfo.txt", "DownloadInfo"));
    }

    int started = 0;
    int completed = 0;
    int cancelled = 0;
    std::vector<std::string> finishedFiles;
    std::vector<EventSubscription> subscriptions;
    EventSubscription fileDone;
};

TEST_F(DownloadBatchTest, FetchesFourAtATimeAndStoresEveryFileEncrypted) {
    std::vector<DownloadContent> list;
    std::vector<std::string> files;
    for (std::int32_t id = 1; id <= 8; ++id) {
        // Eight different sizes, from 150,000 to 1,200,000 bytes, and a different pattern for each
        // id, so that bytes stored under the wrong id would be noticed.
        files.push_back(Pattern(id * 150000, static_cast<unsigned>(id)));
        list.push_back(ServeMedia(id, files.back()));
    }
    std::atomic<int> open{0};
    std::atomic<int> mostOpen{0};
    server.Handle("GET", "/media/(\\d+)", [&](const RecordedRequest& request) {
        const int now = ++open;
        mostOpen = std::max(mostOpen.load(), now);
        // Holds each answer long enough for the requests to overlap; instant answers might never
        // show four open at once.
        std::this_thread::sleep_for(150ms);
        --open;
        return Reply{200, files[std::stoul(request.pathGroups[0]) - 1], "application/octet-stream", {}};
    });
    WriteDownloadList(list);

    RunBatch();

    // Checks both directions: a fifth transfer at the same time fails the test, and so does a
    // batch that never reaches four.
    EXPECT_EQ(mostOpen, 4);
    for (std::int32_t id = 1; id <= 8; ++id) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(testing::SameBytes(StoredPlainBytes(id), files[id - 1]));
        EXPECT_TRUE(
            testing::SameBytes(ReadFile(ContentFolder() / std::to_string(id)), OpensslEncrypt(files[id - 1], true)));
        EXPECT_FALSE(fs::exists(ContentFolder() / (std::to_string(id) + ".part")));
        // One request for each file, asking from byte 0, shows that a fresh file is fetched in a
        // single attempt.
        EXPECT_EQ(RangesAsked(id), std::vector<std::string>{"bytes=0-"});
        EXPECT_EQ(Entry(std::to_string(id))->Status(), "Downloaded");
    }
    // The saved state is checked apart from the entries in memory, because it is what a later
    // start of the player has to go by.
    const auto state = LumUtility::ReadDownloadInfoStatus();
    ASSERT_TRUE(state);
    EXPECT_TRUE(std::ranges::all_of(*state, [](const auto& entry) { return entry.Status == "Downloaded"; }));
    EXPECT_EQ(FlatText("DownloadFileCount"), "8");
    EXPECT_EQ(FlatText("SkippedFileCount"), "0");
    EXPECT_EQ(FlatText("IsLastSyncFailed"), "False");
    EXPECT_FALSE(FlatText("LastSyncSuccessDateTime").empty());
    EXPECT_EQ(FlatText("pendingEncryptionFileList"), "");
    EXPECT_EQ(FlatText("DownloadRandomNumber").size(), 10u);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(finishedFiles.size(), 8u);
    // The blank at the end of the first toast is part of its text.
    EXPECT_EQ(toasts->Toasts(),
              (std::vector<std::string>{"Lumora: Content downloading started ", "Lumora: Download successful."}));

    const auto intimations = Intimations();
    ASSERT_EQ(intimations.size(), 2u);
    EXPECT_EQ(intimations[0].event, "START");
    EXPECT_EQ(intimations[0].contentIds, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(intimations[0].clientGeneratedRandomIdForTheBatch, FlatText("DownloadRandomNumber"));
    EXPECT_EQ(intimations[1].event, "END_SUCCESS");
    // A successful end carries no progress list, unlike the failure reports further down.
    EXPECT_FALSE(intimations[1].allContentsWithProgress);
}

TEST_F(DownloadBatchTest, ASecondBatchSkipsWhatIsStored) {
    WriteDownloadList({ServeMedia(1, Pattern(1000)), ServeMedia(2, Pattern(2000, 2))});
    RunBatch();
    // Drops the first batch's requests, so whatever is recorded from here on belongs to the second
    // batch.
    server.ClearRequests();
    const auto toastsBefore = toasts->Toasts();

    RunBatch();

    EXPECT_TRUE(server.RequestsTo("/media/1").empty());
    // A batch that has nothing to fetch sends neither a START nor an END report and shows no
    // toast.
    EXPECT_TRUE(server.RequestsTo("/analytics/content-download").empty());
    EXPECT_EQ(Entry("1")->Status(), "Existing");
    EXPECT_TRUE(Entry("2")->IsSkippedFile());
    EXPECT_EQ(FlatText("SkippedFileCount"), "2");
    EXPECT_EQ(FlatText("DownloadFileCount"), "0");
    EXPECT_EQ(toasts->Toasts(), toastsBefore);
}

TEST_F(DownloadBatchTest, AMissingOrBlankListEndsAsASuccessWithoutReports) {
    WriteDownloadList({ServeMedia(1, Pattern(1000))});
    RunBatch();
    server.ClearRequests();
    const auto toastsBefore = toasts->Toasts();

    LumUtility::DeleteFile("DownloadList.txt", "DownloadList");
    RunBatch();
    ASSERT_TRUE(LumUtility::SaveStringToTextFile(" \n", "DownloadList.txt", "DownloadList"));
    RunBatch();

    // The batches with a missing and a blank list raise the completed event but not the started
    // one, which leaves 1 start against 3 completions.
    EXPECT_EQ(started, 1);
    EXPECT_EQ(completed, 3);
    // The entry of the first batch stays in the list; a batch without a usable list does not clear
    // it.
    EXPECT_EQ(DownloadingHelper::DownloadFileInfoList().size(), 1u);
    EXPECT_EQ(toasts->Toasts(), toastsBefore);
    EXPECT_EQ(FlatText("IsLastSyncFailed"), "False");
    EXPECT_TRUE(server.RequestsTo("/analytics/content-download").empty());
}

TEST_F(DownloadBatchTest, ACutConnectionIsResumedFromWhatArrived) {
    const std::string file = Pattern(3 * kMiB + 77);
    WriteDownloadList({ServeMedia(7, file)});
    Fault cut;
    // The first answer breaks off after 1 MiB + 100 bytes. As the fault applies once, the second
    // request is served in full.
    cut.truncateAfter = kMiB + 100;
    cut.times = 1;
    server.Fail("GET", "/media/7", cut);

    RunBatch();

    // The second request starts exactly at the first byte that did not arrive. One byte earlier or
    // later would repeat or lose data.
    EXPECT_EQ(RangesAsked(7), (std::vector<std::string>{"bytes=0-", "bytes=" + std::to_string(kMiB + 100) + "-"}));
    EXPECT_TRUE(testing::SameBytes(StoredPlainBytes(7), file));
    EXPECT_EQ(FlatText("IsLastSyncFailed"), "False");
}

TEST_F(DownloadBatchTest, AStalledTransferIsCutAndResumed) {
    const std::string file = Pattern(3 * kMiB, 3);
    WriteDownloadList({ServeMedia(7, file)});
    Fault stall;
    // The connection stays open but delivers nothing after 2 MiB, so only a time limit on the
    // client's side can end the transfer.
    stall.stallAfter = 2 * kMiB;
    stall.times = 1;
    server.Fail("GET", "/media/7", stall);

    RunBatch();

    // A stalled transfer gives the same reason as a lost connection and is resumed in the same
    // way.
    EXPECT_TRUE(Logged("Download of file id 7 cut: Connection lost."));
    EXPECT_EQ(RangesAsked(7), (std::vector<std::string>{"bytes=0-", "bytes=" + std::to_string(2 * kMiB) + "-"}));
    EXPECT_TRUE(testing::SameBytes(StoredPlainBytes(7), file));
}

TEST_F(DownloadBatchTest, AKilledDownloadResumesAtTheNextBatch) {
    const std::string file = Pattern(2 * kMiB + 5, 4);
    const DownloadContent media = ServeMedia(7, file);
    WriteDownloadList({media});
    // The leftover is 1.5 MiB of a 2 MiB + 5 byte file; the resume offset below equals its size to
    // the byte.
    WriteFile(ContentFolder() / "7.part", file.substr(0, kMiB + kMiB / 2));
    StoreState(media, "1.5 MB of 2 MB downloaded - 74% complete.");

    RunBatch();

    EXPECT_EQ(RangesAsked(7), std::vector<std::string>{"bytes=" + std::to_string(kMiB + kMiB / 2) + "-"});
    EXPECT_TRUE(testing::SameBytes(StoredPlainBytes(7), file));
}

TEST_F(DownloadBatchTest, AResumedFileIsCheckedAndEncryptedFromItsFirstByte) {
    // With the limit at 2 MiB, the file of 3 MiB + 77 bytes is stored in blocks and the one of 1
    // MiB + 900 bytes whole.
    ScopedDownloadLimits lowered(DownloadLimits{2 * kMiB, std::chrono::milliseconds{300}});
    const std::string large = Pattern(3 * kMiB + 77, 6);
    const std::string small = Pattern(kMiB + 900, 7);
    std::string corrupted = small.substr(0, kMiB);
    // Changes one byte and keeps the length, so the leftover looks right until the finished file
    // is checked against its digest.
    corrupted[1000] ^= 0x5A;
    // The last block of the large format carries the tail of the block before it.
    const std::string lastBlock = large.substr(3 * kMiB) + large.substr(2 * kMiB + 77, kMiB - 77);
    // Each block is encrypted on its own and the results are joined. The fourth has 77 bytes of
    // its own and takes 1 MiB - 77 from the end of the third, so 3 MiB + 77 bytes are stored as 4
    // MiB.
    const std::string largeStored = OpensslEncrypt(large.substr(0, kMiB), false) +
                                    OpensslEncrypt(large.substr(kMiB, kMiB), false) +
                                    OpensslEncrypt(large.substr(2 * kMiB, kMiB), false) +
                                    OpensslEncrypt(lastBlock, false);
    struct Case {
        const char* name;
        const std::string& file;
        std::string leftover;
        std::vector<std::string> ranges;
        std::string stored;
    };
    // The first case resumes 100 bytes into the second block, so digest and encryption must take
    // in the bytes already on disk. In the second, the missing 900 bytes complete a file with a
    // wrong digest, and the next attempt has to start again at byte 0.
    const Case cases[] = {
        {"large, resumed inside a block", large, large.substr(0, kMiB + 100),
         {"bytes=" + std::to_string(kMiB + 100) + "-"}, largeStored},
        {"a leftover that differs from the server's file", small, corrupted,
         {"bytes=" + std::to_string(kMiB) + "-", "bytes=0-"}, OpensslEncrypt(small, true)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        fs::remove_all(ContentFolder());
        server.ClearRequests();
        WriteDownloadList({ServeMedia(7, test.file)});
        WriteFile(ContentFolder() / "7.part", test.leftover);

        RunBatch();

        EXPECT_EQ(RangesAsked(7), test.ranges);
        // Compares the encrypted file itself, since decrypted bytes alone would not show which of
        // the two formats was used.
        EXPECT_TRUE(testing::SameBytes(ReadFile(ContentFolder() / "7"), test.stored));
        EXPECT_EQ(Entry("7")->Status(), "Downloaded");
        EXPECT_FALSE(fs::exists(ContentFolder() / "7.part"));
        EXPECT_FALSE(fs::exists(ContentFolder() / "7_en"));
    }
}

TEST_F(DownloadBatchTest, AWholeAnswerToARangeRequestStartsTheFileAgain) {
    const std::string file = Pattern(kMiB + 300, 5);
    // This server sends the whole file whatever range is asked for. Appending such an answer to
    // the leftover would give a file that starts with 4000 old bytes.
    testing::RangeIgnoringServer ignoring(file);
    DownloadContent media = ServeMedia(7, file);
    media.MediaURL = ignoring.Url("/media/7");
    WriteDownloadList({media});
    // A part of an older version of 7, and an older version encrypted and placed.
    const std::pair<std::string, std::string> leftovers[] = {{"7.part", Pattern(4000, 99)},
                                                             {"7", OpensslEncrypt(Pattern(4000, 99), true)}};
    for (const auto& [name, bytes] : leftovers) {
        SCOPED_TRACE(name);
        fs::remove_all(ContentFolder());
        // Without this, the second case would find 7 recorded as downloaded by the first, and the
        // batch could skip it.
        fs::remove_all(LumUtility::LocalFolder() / "DownloadInfo");
        WriteFile(ContentFolder() / name, bytes);

        RunBatch();

        // The offset is the size of whichever leftover exists, be it the plain part or the
        // encrypted file.
        EXPECT_EQ(ignoring.RangeHeaders().back(), "bytes=" + std::to_string(bytes.size()) + "-");
        EXPECT_TRUE(testing::SameBytes(StoredPlainBytes(7), file));
        EXPECT_EQ(Entry("7")->Status(), "Downloaded");
        // The count restarts with the file: it ends at 1 MiB + 300, without the bytes of the old
        // leftover.
        EXPECT_EQ(Entry("7")->TotalDownloadedSize(), static_cast<std::int64_t>(file.size()));
    }
}

TEST_F(DownloadBatchTest, AFileTheServerHasNoMoreOfIsNotFetchedOrEncryptedAgain) {
    // 7 was encrypted and placed, 8 downloaded whole, before the player was killed.
    const std::string placed = Pattern(5000, 7);
    const std::string downloaded = Pattern(6000, 8);
    const auto media7 = ServeMedia(7, placed);
    const auto media8 = ServeMedia(8, downloaded);
    WriteDownloadList({media7, media8});
    WriteFile(ContentFolder() / "7", OpensslEncrypt(placed, true));
    WriteFile(ContentFolder() / "8.part", downloaded);
    // A status other than "Downloaded" means that the batch cannot take 7 as finished and asks the
    // server about it.
    StoreState(media7, "Encrypting...");

    RunBatch();

    // The 5000 plain bytes are padded to 5008 when encrypted whole, so the request starts past the
    // end of the server's file. With nothing more to come, the placed file is kept and counted as
    // skipped.
    EXPECT_EQ(RangesAsked(7), std::vector<std::string>{"bytes=5008-"});
    EXPECT_EQ(Entry("7")->Status(), "Existing");
    EXPECT_TRUE(Entry("7")->IsSkippedFile());
    EXPECT_TRUE(testing::SameBytes(ReadFile(ContentFolder() / "7"), OpensslEncrypt(placed, true)));
    // 8 is complete on disk but still plain. The server has nothing to add, so what remains is to
    // check, encrypt and place it, which ends as "Downloaded" and not as "Existing".
    EXPECT_EQ(RangesAsked(8), std::vector<std::string>{"bytes=6000-"});
    EXPECT_EQ(Entry("8")->Status(), "Downloaded");
    EXPECT_TRUE(testing::SameBytes(ReadFile(ContentFolder() / "8"), OpensslEncrypt(downloaded, true)));
    EXPECT_FALSE(fs::exists(ContentFolder() / "8.part"));
    EXPECT_EQ(FlatText("SkippedFileCount"), "1");
}

TEST_F(DownloadBatchTest, AnEmptyFileWhoseFirstRangeIsRefusedIsStoredEmptyOnce) {
    const DownloadContent empty = ServeMedia(9, "", "jpg");
    // No byte of an empty file can be served, not even the first.
    server.SetReply("GET", "/media/9", Reply{416, "", "text/plain", {}});
    WriteDownloadList({empty, ServeMedia(8, Pattern(100, 8))});

    RunBatch();

    EXPECT_EQ(RangesAsked(9), std::vector<std::string>{"bytes=0-"});
    EXPECT_EQ(Entry("9")->Status(), "Downloaded");
    EXPECT_FALSE(Entry("9")->IsDownloadFailed());
    EXPECT_EQ(StoredPlainBytes(9), "");
    EXPECT_FALSE(fs::exists(ContentFolder() / "9.part"));
    EXPECT_EQ(FlatText("IsLastSyncFailed"), "False");

    RunBatch();
    // The count is still 1 after the second batch: a stored empty file is recognised as present
    // and not asked for again.
    EXPECT_EQ(RangesAsked(9).size(), 1u);
    EXPECT_EQ(Entry("9")->Status(), "Existing");
}

TEST_F(DownloadBatchTest, AWrongChecksumIsTriedFiveTimesAndBacksOffTheFullSync) {
    DownloadContent media = ServeMedia(7, Pattern(3000));
    // The bytes stay intact and only the declared digest is wrong, so each attempt arrives in full
    // and is then rejected.
    media.MediaHex = "0123456789ABCDEF0123456789ABCDEF";
    WriteDownloadList({media, ServeMedia(8, Pattern(100, 8))});

    for (const int failedSyncs : {1, 2, 3}) {
        RunBatch(true);
        SCOPED_TRACE(failedSyncs);
        EXPECT_EQ(FlatText("LastSyncFailedCount"), std::to_string(failedSyncs));
        const auto retryIn = LumExtensions::ToLumDateTime(FlatText("DownloadRetryScheduleDateTime")) -
                             LumExtensions::ToLumDateTime(FlatText("LastFullSyncDateTime"));
        // The wait doubles with each failed full sync in a row: 30, 60 and then 120 minutes,
        // counted from the time of that sync.
        EXPECT_EQ(retryIn, 30min * (1 << (failedSyncs - 1)));
    }
    // Three syncs with five attempts each make 15 requests; the count of attempts starts afresh
    // with each batch.
    EXPECT_EQ(server.RequestsTo("/media/7").size(), 15u);
    EXPECT_EQ(Entry("7")->FailureReason(), "MD5Hex Value not matched.");
    // Rejected bytes must not stay behind, or the next attempt would resume from them and fail
    // again.
    EXPECT_FALSE(fs::exists(ContentFolder() / "7.part"));
    EXPECT_FALSE(fs::exists(ContentFolder() / "7"));
    EXPECT_EQ(FlatText("IsLastSyncFailed"), "True");
    EXPECT_EQ(toasts->Toasts().back(), "Lumora: 1 item failed. ");
    const auto end = Intimations().back();
    EXPECT_EQ(end.event, "END_FAILURE");
    EXPECT_EQ(end.contentIds, std::vector<std::int32_t>{7});
    EXPECT_EQ(end.reasonForFailure, "MD5Hex Value not matched.");
    // Every byte of 7 arrived, only the digest was wrong; 8, stored by the first batch, is skipped.
    EXPECT_EQ(end.percentageCompleteInCaseOfFailure, "100.00");
    EXPECT_EQ(end.allContentsWithProgress, (std::vector<ContentProgress>{{7, 100}}));

    // Serving 7 again restores the right digest. One good full sync then resets the failure count
    // and clears the retry time.
    WriteDownloadList({ServeMedia(7, Pattern(3000)), ServeMedia(8, Pattern(100, 8))});
    RunBatch(true);
    EXPECT_EQ(FlatText("LastSyncFailedCount"), "0");
    EXPECT_EQ(FlatText("DownloadRetryScheduleDateTime"), "");
    EXPECT_EQ(FlatText("LastFullSyncSuccessDateTime"), FlatText("LastFullSyncDateTime"));
}

TEST_F(DownloadBatchTest, WithoutTheStoredMediaKeyTheBatchFailsOnceWithTheReasonAndFetchesNothing) {
    // Configures the salt but leaves out ENCRYPTION_PWD, so media could be fetched but not
    // encrypted.
    UseConfiguration({{"ENCRYPTION_SALT", testing::kContentIv}});
    WriteDownloadList({ServeMedia(7, Pattern(3000)), ServeMedia(8, Pattern(100, 8))});

    RunBatch(true);

    EXPECT_TRUE(server.RequestsTo("/media/7").empty());
    EXPECT_TRUE(server.RequestsTo("/media/8").empty());
    const std::string reason = Entry("7")->FailureReason().value_or("");
    EXPECT_TRUE(reason.starts_with("ENCRYPTION_PWD is not configured")) << reason;
    EXPECT_EQ(Entry("8")->FailureReason(), reason);
    const auto lines = LogLines();
    // Both entries fail for the same reason, yet the log names it once, because the fault lies
    // with the batch and not with a single file.
    EXPECT_EQ(std::ranges::count_if(lines, [](const std::string& line) {
                  return line.find("ENCRYPTION_PWD") != std::string::npos;
              }),
              1);
    EXPECT_FALSE(Logged("AES"));
    EXPECT_EQ(FlatText("IsLastSyncFailed"), "True");
    // A failure before any transfer still counts as a failed full sync.
    EXPECT_EQ(FlatText("LastSyncFailedCount"), "1");
    EXPECT_EQ(toasts->Toasts().back(), "Lumora: 2 item failed. ");
    const auto end = Intimations().back();
    EXPECT_EQ(end.event, "END_FAILURE");
    EXPECT_EQ(end.contentIds, (std::vector<std::int32_t>{7, 8}));
    EXPECT_EQ(end.reasonForFailure, reason);
}

TEST_F(DownloadBatchTest, ACancelledBatchCutsItsTransfersAndDoesNotRetry) {
    // The stall limit is raised to 30 seconds, so it cannot end the transfer of 8 within the test;
    // only the cancellation can.
    ScopedDownloadLimits patientLimits(DownloadLimits{1073741824, std::chrono::seconds{30}});
    WriteDownloadList({ServeMedia(7, Pattern(1000)), ServeMedia(8, Pattern(3 * kMiB, 8))});
    Fault stall;
    stall.stallAfter = kMiB;
    server.Fail("GET", "/media/8", stall);
    std::thread canceller([] {
        // The delay lets the 1000 bytes of 7 finish while 8 is already stuck after its first MiB.
        std::this_thread::sleep_for(300ms);
        DownloadingHelper::CancelDownload();
    });

    const auto begun = std::chrono::steady_clock::now();
    RunBatch();
    // Joined before the checks, since destroying a thread that is still joinable would end the
    // program.
    canceller.join();

    // Ending within 10 seconds, well under the 30 second limit, shows that the cancellation cut
    // the stalled transfer.
    EXPECT_LT(std::chrono::steady_clock::now() - begun, 10s);
    EXPECT_EQ(server.RequestsTo("/media/8").size(), 1u);
    EXPECT_EQ(Entry("7")->Status(), "Downloaded");
    // The cut entry keeps the reason of its transfer, while the END report gives the cancellation
    // as the reason for the whole batch.
    EXPECT_EQ(Entry("8")->FailureReason(), "Connection lost.");
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(Intimations().back().reasonForFailure, "Content download forcefully cancelled.");
    EXPECT_EQ(FlatText("pendingEncryptionFileList"), "");
}

TEST_F(DownloadBatchTest, AnEntryWhoseFileIdWouldLeaveTheFolderFailsAlone) {
    DownloadContent escaping = ServeMedia(9, Pattern(10));
    // The file id comes from the last part of the address. Here that is "..", which used as a file
    // name would point outside the content folder.
    escaping.MediaURL = server.BaseUrl() + "/media/..";
    DownloadContent named = ServeMedia(10, Pattern(10));
    // The query is dropped from the id, which leaves "clip.mp4", and must not show up in the log
    // either.
    named.MediaURL = server.BaseUrl() + "/media/clip.mp4?sig=1";
    WriteDownloadList({escaping, named, ServeMedia(7, Pattern(500))});

    RunBatch();

    EXPECT_TRUE(testing::SameBytes(StoredPlainBytes(7), Pattern(500)));
    // Entries keep the order of the list, so index 0 is the one with the rejected id. It is looked
    // up by position, not by name.
    EXPECT_EQ(DownloadingHelper::DownloadFileInfoList()[0]->Status(), "Failed");
    EXPECT_EQ(DownloadingHelper::DownloadFileInfoList()[1]->FileId(), "clip.mp4");
    EXPECT_TRUE(Logged("Invalid file id \"..\""));
    EXPECT_FALSE(Logged("sig=1"));
    EXPECT_EQ(FlatText("IsLastSyncFailed"), "True");
    // START names only the contents the batch can fetch: 9 and 10 are left out because their
    // addresses give no numeric id.
    EXPECT_EQ(Intimations().front().contentIds, std::vector<std::int32_t>{7});
}

TEST_F(DownloadBatchTest, AnEntryThatCannotBeFetchedFailsTheBatchAloneWithItsListedId) {
    const DownloadContent stored = ServeMedia(7, Pattern(500));
    WriteDownloadList({stored});
    RunBatch();
    DownloadContent named = ServeMedia(10, Pattern(10));
    named.MediaURL = server.BaseUrl() + "/media/clip.mp4";
    WriteDownloadList({stored, named});
    server.ClearRequests();

    RunBatch(true);

    EXPECT_EQ(FlatText("IsLastSyncFailed"), "True");
    EXPECT_EQ(FlatText("LastSyncFailedCount"), "1");
    // 7 was stored by the first batch, so the failure comes from the new entry alone and the
    // server is not asked for 7 again.
    EXPECT_TRUE(server.RequestsTo("/media/7").empty());
    const auto end = Intimations().back();
    EXPECT_EQ(end.event, "END_FAILURE");
    // The report uses the listed media id 10, because the entry's own file id, "clip.mp4", is not
    // a number.
    EXPECT_EQ(end.contentIds, std::vector<std::int32_t>{10});
    EXPECT_EQ(end.percentageCompleteInCaseOfFailure, "0.00");
}

TEST_F(DownloadBatchTest, TheFailureReportsMeanProgressCountsOnlyTheFilesTheBatchHadToFetch) {
    const std::vector<DownloadContent> stored{ServeMedia(1, Pattern(100, 1)), ServeMedia(2, Pattern(100, 2)),
                                              ServeMedia(3, Pattern(100, 3))};
    WriteDownloadList(stored);
    RunBatch();
    DownloadContent badChecksum = ServeMedia(7, Pattern(3000));
    badChecksum.MediaHex = "0123456789ABCDEF0123456789ABCDEF";
    DownloadContent unnamed = ServeMedia(10, Pattern(10));
    unnamed.MediaURL = server.BaseUrl() + "/media/clip.mp4";
    struct Case {
        const char* name;
        std::vector<DownloadContent> failing;
        const char* percentage;
    };
    // The wrong checksum counts as 100 percent because all its bytes arrived, and the entry that
    // cannot be fetched as 0, so the second case gives (100 + 0) / 2 = 50. Counting the three
    // stored files as complete would give 400 / 5 = 80 instead.
    const Case cases[] = {
        {"three stored, one whole file with a wrong checksum", {badChecksum}, "100.00"},
        {"and one that cannot be fetched", {badChecksum, unnamed}, "50.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DownloadContent> list = stored;
        // The stored files stay in the list, because the test is about them having no weight in
        // the mean.
        list.insert(list.end(), c.failing.begin(), c.failing.end());
        WriteDownloadList(list);

        RunBatch();

        EXPECT_EQ(Intimations().back().percentageCompleteInCaseOfFailure, c.percentage);
    }
}

TEST_F(DownloadBatchTest, FilesFromTheLargeSizeOnAreStoredInBlocks) {
    ScopedDownloadLimits lowered(DownloadLimits{2 * kMiB, std::chrono::milliseconds{300}});
    // The limit itself belongs to the large format: exactly 2 MiB goes in blocks, and one byte
    // less is encrypted whole.
    const std::string large = Pattern(2 * kMiB, 1);
    const std::string small = Pattern(2 * kMiB - 1, 2);
    WriteDownloadList({ServeMedia(1, large), ServeMedia(2, small)});

    RunBatch();

    // The size is a multiple of the block, so there are two full blocks and no filler from the
    // block before.
    EXPECT_TRUE(testing::SameBytes(ReadFile(ContentFolder() / "1"), OpensslEncrypt(large.substr(0, kMiB), false) +
                                                                        OpensslEncrypt(large.substr(kMiB), false)));
    EXPECT_EQ(LumUtility::GetDecryptStatus(1), DecryptStatus::NOT_DECRYPTED);
    EXPECT_TRUE(testing::SameBytes(ReadFile(ContentFolder() / "2"), OpensslEncrypt(small, true)));
    EXPECT_FALSE(fs::exists(ContentFolder() / "1.part"));
}

TEST_F(DownloadBatchTest, TheStoredFormatFollowsTheRealSizeAndNotTheDeclaredOne) {
    ScopedDownloadLimits lowered(DownloadLimits{2 * kMiB, std::chrono::milliseconds{300}});
    const std::string large = Pattern(2 * kMiB, 3);
    const std::string small = Pattern(kMiB, 4);
    DownloadContent undeclared = ServeMedia(3, large);
    // Without a declared size, only the number of bytes received can tell that this file is large.
    undeclared.MediaSize.reset();
    DownloadContent overstated = ServeMedia(4, small);
    // Declared as 4 MiB, above the limit, but the server sends 1 MiB. The file is accepted and
    // stored whole.
    overstated.MediaSize = 4 * kMiB;
    WriteDownloadList({undeclared, overstated});

    RunBatch();

    EXPECT_TRUE(testing::SameBytes(ReadFile(ContentFolder() / "3"), OpensslEncrypt(large.substr(0, kMiB), false) +
                                                                        OpensslEncrypt(large.substr(kMiB), false)));
    EXPECT_TRUE(testing::SameBytes(ReadFile(ContentFolder() / "4"), OpensslEncrypt(small, true)));
}

TEST_F(DownloadBatchTest, TheLargeContentListFollowsTheStoredFormat) {
    ScopedDownloadLimits lowered(DownloadLimits{2 * kMiB, std::chrono::milliseconds{300}});
    // Schedule and layout together say that layout 9 shows contents 3 and 4. The large content
    // list needs this link to name the layouts of a content.
    ASSERT_TRUE(LumUtility::SaveStringToTextFile(
        R"({"result":{"layouts":[{"layoutId":9,"startDateTime":"2099-01-01 08:00:00","endDateTime":"2099-01-01 09:00:00"}]}})",
        "Schedule.txt", "ScheduleJson"));
    ASSERT_TRUE(LumUtility::SaveStringToTextFile(
        R"({"result":{"layoutId":9,"regions":[{"layoutRegionId":1,"globalRegionContentPlaylistContents":[{"contentId":3},{"contentId":4}]}]}})",
        "Layout_9.txt", "LayoutJson"));
    for (const char* id : {"3", "4"})
        ASSERT_TRUE(LumUtility::SaveStringToTextFile(
            std::string(R"({"result":{"contentId":)") + id + R"(,"contentType":"VIDEO"}})",
            std::string("Content_") + id + ".txt", "ContentJson"));
    // As a schedule pass lists them: 4 declared large, 3 without a declared size.
    ASSERT_TRUE(LumUtility::SaveLargeContents({LargeContent{4, {9}}}));
    // Gives 4 the status that belongs to a content stored in blocks, so the test can see it
    // withdrawn.
    LumUtility::UpdateDecryptStatus(4, DecryptStatus::NOT_DECRYPTED);
    DownloadContent undeclared = ServeMedia(3, Pattern(2 * kMiB + 5, 3));
    undeclared.MediaSize.reset();
    DownloadContent overstated = ServeMedia(4, Pattern(kMiB, 4));
    overstated.MediaSize = 4 * kMiB;
    WriteDownloadList({undeclared, overstated});

    RunBatch();

    // The stored format replaces the guess made from the declared sizes: 3 enters with its layout
    // 9, and 4 leaves although it was listed before.
    EXPECT_EQ(LumUtility::GetLargeContents(), (std::vector<LargeContent>{{3, {9}}}));
    EXPECT_EQ(LumUtility::GetDecryptStatus(3), DecryptStatus::NOT_DECRYPTED);
    EXPECT_EQ(LumUtility::GetDecryptStatus(4), DecryptStatus::NA);
    // There are three answers: true for blocks, false for a content encrypted whole, and no value
    // for 5, which was never stored.
    EXPECT_EQ(LumUtility::IsStoredInChunks("3"), true);
    EXPECT_EQ(LumUtility::IsStoredInChunks("4"), false);
    EXPECT_EQ(LumUtility::IsStoredInChunks("5"), std::nullopt);
}

TEST_F(DownloadBatchTest, AnAnswerThatRunsPastTheDeclaredSizeFailsItsTransfer) {
    const std::string bytes = Pattern(3 * kMiB, 5);
    DownloadContent understated = ServeMedia(5, bytes);
    // The server sends 3 MiB where 1 MiB is declared. Unlike a declared size that is too large or
    // absent, one that is too small fails the transfer.
    understated.MediaSize = kMiB;
    WriteDownloadList({understated});

    RunBatch();

    EXPECT_FALSE(fs::exists(ContentFolder() / "5"));
    EXPECT_EQ(FlatText("IsLastSyncFailed"), "True");
    EXPECT_TRUE(Logged("the answer runs past the declared size of " + std::to_string(kMiB) + " bytes"));
}

TEST_F(DownloadBatchTest, ADocumentGetsItsPlainCopyEvenOverALeftoverOne) {
    // With this setting on, a document is also kept as a plain copy, named with "_o", beside its
    // encrypted file.
    SettingsHelper::SaveLocalStorageValue("IsWordInProgress", true);
    const std::string document = Pattern(4000, 6);
    WriteDownloadList({ServeMedia(7, document, "DOCX")});
    // The old copy must be replaced as a whole; keeping it or adding to it would leave bytes that
    // do not match the document.
    WriteFile(ContentFolder() / "7_o", "left by an attempt that was cut short");

    RunBatch();

    EXPECT_TRUE(testing::SameBytes(ReadFile(ContentFolder() / "7_o"), document));
    EXPECT_TRUE(testing::SameBytes(StoredPlainBytes(7), document));
}

// Runs one attempt outside a batch, so what is seen on the entry, in the log and on disk comes
// from that attempt and not from a batch's retries.
class StorageFailureTest : public DownloadBatchTest {
protected:
    // Fills the entry by hand from the media, which must have a declared size because it is read
    // without a check. The entry is shared with the attempt, so its status and failure reason can
    // be read after Finish returns.
    std::shared_ptr<DownloadInfo> AttemptOnce(const DownloadContent& media) {
        auto entry = std::make_shared<DownloadInfo>();
        entry->SetFileId(media.MediaId);
        entry->SetFileURL(media.MediaURL);
        entry->SetFileSize(*media.MediaSize);
        entry->SetMediaHex(media.MediaHex);
        auto attempt = DownloadingHelper::DownloadRequestAsync(entry, false);
        Finish(attempt);
        return entry;
    }
};

TEST_F(StorageFailureTest, AFullDiskFailsTheEntryAndKeepsNothingAsGood) {
    // On Linux, /dev/full can be opened for writing but refuses each write with "no space left",
    // which gives a full disk without filling a real one.
    fs::create_symlink("/dev/full", ContentFolder() / "7.part");

    const auto entry = AttemptOnce(ServeMedia(7, Pattern(3 * kMiB)));

    EXPECT_TRUE(entry->IsDownloadFailed());
    EXPECT_EQ(entry->Status(), "Failed");
    EXPECT_NE(entry->FailureReason().value_or("").find("Device storage full"), std::string::npos);
    EXPECT_TRUE(Logged("Error in DownloadingHelper.DownloadRequestAsync=> file Id :7"));
    EXPECT_FALSE(fs::exists(ContentFolder() / "7"));
    const auto errors = logs->DeviceErrors();
    ASSERT_FALSE(errors.empty());
    // A full disk is also reported as a device error, apart from the failure noted on the entry.
    EXPECT_EQ(errors.back().errorCode, static_cast<std::int32_t>(DeviceErrorCodeType::STORAGE_FULL));
}

TEST_F(StorageFailureTest, AFolderThatTakesNoFilesFailsTheEntry) {
    // Root may write anywhere a mode allows nothing; a sysfs folder refuses new files even to root.
    fs::remove_all(ContentFolder());
    if (::geteuid() == 0) {
        // Only the link lies in the local folder; the test changes nothing in /sys/kernel itself.
        fs::create_directory_symlink("/sys/kernel", LumUtility::LocalFolder() / "Content");
    } else {
        fs::create_directories(ContentFolder());
        // Read and execute let the folder be listed and entered, but without the write bit no file
        // can be created in it.
        fs::permissions(ContentFolder(), fs::perms::owner_read | fs::perms::owner_exec);
    }

    const auto entry = AttemptOnce(ServeMedia(7, Pattern(1000)));

    EXPECT_TRUE(entry->IsDownloadFailed());
    EXPECT_NE(entry->FailureReason().value_or("").find("Permission denied"), std::string::npos);
    EXPECT_TRUE(Logged("Error in DownloadingHelper.DownloadRequestAsync=> file Id :7"));
    EXPECT_FALSE(fs::exists(ContentFolder() / "7"));
    // Gives the owner the write bit back, without which the folder's contents could not be changed
    // or removed later. As root the path is a link into /sys, so its permissions are left alone.
    if (::geteuid() != 0) fs::permissions(ContentFolder(), fs::perms::owner_all);
}

}  // namespace
}  // namespace lumora
