/*
 * Checks the web control with a real web engine, and first the text helpers for sizing HTML,
 * scripting media and mapping local addresses. ShowPage creates a control and waits for LoadAsync,
 * which may finish before the page does, so the tests then poll a painted pixel or run scripts in
 * the page. A fake server, silent sockets and fixed network states bring about the normal,
 * hanging, refused and offline loads. What could not be played is read from the fixture's failure
 * record.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <QTcpServer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <fstream>

#include "UserControls/WebContentText.h"
#include "UserControls/WebControl.h"
#include "fakecms/FakeCmsServer.h"
#include "foundation/DeviceSound.h"
#include "foundation/LumConstants.h"
#include "foundation/LumEventListner.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/NetworkUtility.h"
#include "foundation/SettingsHelper.h"
#include "qt/QtViewFixture.h"
#include "support/TempFolder.h"

namespace lumora::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::int32_t kContentId = 301;

// The media elements have no source, yet their muted and volume properties can be set and read.
// The green body tells the tests when the page is painted.
constexpr const char* kMediaPage =
    "<!DOCTYPE html><html><head><title>media</title></head><body style=\"margin:0;background:#00ff00\">"
    "<video></video><audio></audio></body></html>";

// The web renderer's texts: what it writes into HTML and into its media script.
TEST(WebContentTextTest, SizedHtmlPlacesTheStyleBlockAndTheRegionSize) {
    const std::string style = std::string("<style> body {  font-family: ") + '"' + "Times New Roman" + '"' +
                              ", Times, serif; font-size:40px;padding: 0;margin: 0;}</style>";
    struct Case {
        std::string html;
        double width;
        double height;
        std::string expected;
    };
    // The style block follows every "<head>"; without one, a new head is put before "<body>";
    // without either, the block goes in front of the text. Tags are matched in lower case, so
    // "<HEAD>" does not count. A zero width or height leaves the text as it is, and an empty text
    // stays empty. In the last case the window expressions, with their "- 20", give way to the
    // region's numbers, 533.33333 being written with six significant digits.
    const Case cases[] = {
        {"<head><head>x", 100, 50, "<head>" + style + "<head>" + style + "x"},
        {"<body>x</body>", 100, 50, "<head>" + style + "</head><body>x</body>"},
        {"<p>x</p>", 100, 50, style + "<p>x</p>"},
        {"<HEAD></HEAD><body>", 100, 50, "<head>" + style + "</head><HEAD></HEAD><body>"},
        {"<HEAD></HEAD>", 100, 50, style + "<HEAD></HEAD>"},
        {"<head>", 0, 50, "<head>"},
        {"<head>", 100, 0, "<head>"},
        {"", 100, 50, ""},
        {"var areaWidth = window.innerWidth - 20;var areaHeight = window.innerHeight - 20", 1280.5, 533.33333,
         style + "var areaWidth = 1280.5;var areaHeight = 533.333"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.html);
        EXPECT_EQ(WebContentText::SizedHtml(test.html, test.width, test.height), test.expected);
    }
}

TEST(WebContentTextTest, TheMediaScriptSetsEveryVideoAndAudioElement) {
    const std::string lineBreak = "\r\n" + std::string(16, ' ');
    EXPECT_EQ(WebContentText::MediaScript(true, 0.5),
              lineBreak + "var videos = document.querySelectorAll('video')," + lineBreak +
                  "audios = document.querySelectorAll('audio');" + lineBreak +
                  "[].forEach.call(videos, function(video) { video.muted = true;  video.volume = 0.5; });" +
                  lineBreak + "[].forEach.call(audios, function(audio) { audio.muted = true;  audio.volume = 0.5; }); ");
    EXPECT_NE(WebContentText::MediaScript(false, 1).find("video.muted = false;  video.volume = 1;"), std::string::npos);
}

TEST(WebContentTextTest, LocalAddressesStayInsideTheLocalFolder) {
    TempFolder folder;
    const auto local = folder.Path();
    std::filesystem::create_directories(local / "Touch");
    std::ofstream(local / "Touch" / "index.html") << "x";
    EXPECT_TRUE(WebContentText::IsOfflineUrl("local://Touch/index.html"));
    // The scheme is compared without regard to case, so neither spelling makes a web address a
    // local one.
    EXPECT_FALSE(WebContentText::IsOfflineUrl("HTTPS://example.org"));
    EXPECT_FALSE(WebContentText::IsOfflineUrl("Http://example.org"));
    EXPECT_EQ(WebContentText::LocalPageFile("local://Touch/index.html", local), local / "Touch" / "index.html");
    EXPECT_EQ(WebContentText::LocalPageFile("ms-appdata:///local/Touch/index.html", local), local / "Touch" / "index.html");
    // An address gives nullopt when its path climbs out with .. steps, with either kind of slash,
    // when the path is absolute, when the scheme is not a local one, or when no file is named.
    // "Touch/../../x.html" enters one folder and climbs two, so it would end above the local
    // folder.
    for (const char* refused : {"local://../secret.html", "local:///etc/passwd", "local://Touch/../../x.html",
                                "local://Touch\\..\\..\\x.html", "file:///etc/passwd", "local://"}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(WebContentText::LocalPageFile(refused, local), std::nullopt);
    }
}

class WebControlTest : public QtViewFixture {
protected:
    // Opaque black differs from each colour the tests wait for, so a match means the page itself
    // was painted.
    WebControlTest() { root->SetBackgroundColor(ArgbColor{255, 0, 0, 0}); }

    RendererParameters PageItem(const std::string& text, bool isAddress) {
        MediaContent content;
        content.ContentId = kContentId;
        content.ContentType = isAddress ? MediaContentType::WebURL : MediaContentType::WebHTML;
        content.ContentText = text;
        RendererParameters parameters = ParametersFor(content);
        parameters.IsOnline = isAddress;
        return parameters;
    }

    std::shared_ptr<WebControl> ShowPage(const RendererParameters& parameters) {
        auto web = std::dynamic_pointer_cast<WebControl>(factory.Create(RendererClass::WebControl, *root));
        web->SetParameters(parameters);
        // Completion of LoadAsync does not mean the page is loaded; a caller that needs its
        // content waits with Shows or Evaluate.
        auto load = web->LoadAsync();
        EXPECT_TRUE(WaitUntil([&] { return load.IsCompleted(); }));
        return web;
    }

    // The page's answer to the script, once it has one.
    static QVariant Evaluate(WebControl& web, const QString& script) {
        // runJavaScript answers later, through the event loop. The separate flag is needed because
        // a script without a result also gives an invalid QVariant, which would look like no
        // answer yet.
        QVariant answer;
        bool answered = false;
        web.webContentControl()->page()->runJavaScript(script, [&](const QVariant& value) {
            answer = value;
            answered = true;
        });
        EXPECT_TRUE(WaitUntil([&] { return answered; }, 10s));
        return answer;
    }

    // Waits until the page shows the colour in the middle of the host.
    bool Shows(const QColor& colour) {
        return WaitUntil([&] { return PixelOf(&host, {160, 90}) == colour; }, 20s);
    }

    fakecms::FakeCmsServer server;
    // Presents the network as connected, so address pages are loaded whatever the machine's own
    // state. Tests that need another state install theirs on top.
    ScopedNetworkState online{std::make_shared<FixedNetworkState>(
        ConnectionProfile{"Ethernet", NetworkConnectivityLevel::InternetAccess, std::nullopt}, std::vector<HostName>{})};
};

TEST_F(WebControlTest, HtmlTextIsRenderedInTheRegionUnderTheInputShield) {
    const auto web = ShowPage(PageItem("<body style=\"background:#ff0000\"><p>Offers</p></body>", false));
    ASSERT_TRUE(Shows(QColor(Qt::red)));
    EXPECT_TRUE(web->HasInputShield());
    EXPECT_FALSE(web->IsProgressRingVisible());
    // The style block of the region's HTML is in the page.
    EXPECT_EQ(Evaluate(*web, "getComputedStyle(document.body).fontSize").toString(), "40px");
    EXPECT_TRUE(Failures().empty());
}

TEST_F(WebControlTest, AnAddressPageHasItsMediaMutedAndLevelledByTheDeviceSettingsAndTheRegion) {
    server.SetReply("GET", "/media.html", fakecms::Reply{200, kMediaPage, "text/html"});
    SettingsHelper::SaveLocalStorageValue("IsMuted", false);
    SettingsHelper::SaveLocalStorageValue("VolumeLevel", 0.25);
    const auto web = ShowPage(PageItem(server.BaseUrl() + "/media.html", true));
    ASSERT_TRUE(Shows(QColor(Qt::green)));
    const QString state = "[document.querySelector('video').muted, document.querySelector('audio').muted,"
                          " document.querySelector('video').volume].join(',')";
    // The state is polled because the media script may run after the first paint. It lists muted
    // of the video, muted of the audio and the volume, here the stored 0.25.
    ASSERT_TRUE(WaitUntil([&] { return Evaluate(*web, state).toString() == "false,false,0.25"; }));
    EXPECT_FALSE(web->IsProgressRingVisible());

    SettingsHelper::SaveLocalStorageValue("IsMuted", true);
    // The setting is saved before the event is raised, so the page is muted from the new value
    // while the volume stays at 0.25.
    DeviceSound::MuteChange().Invoke();
    EXPECT_TRUE(WaitUntil([&] { return Evaluate(*web, state).toString() == "true,true,0.25"; }));
    root->ClearChildren();

    // With the device unmuted, only the region's own IsMuted can account for the silence.
    SettingsHelper::SaveLocalStorageValue("IsMuted", false);
    RendererParameters silentRegion = PageItem(server.BaseUrl() + "/media.html", true);
    silentRegion.IsMuted = true;
    const auto silent = ShowPage(silentRegion);
    ASSERT_TRUE(Shows(QColor(Qt::green)));
    // A page that adds an element later follows within the audio interval.
    Evaluate(*silent, "document.body.appendChild(document.createElement('audio')); 1");
    EXPECT_TRUE(WaitUntil([&] {
        // every is also true for an empty list, but the page already holds one audio element
        // besides the added one.
        return Evaluate(*silent, "[].every.call(document.querySelectorAll('audio'), a => a.muted)").toBool();
    }));
}

TEST_F(WebControlTest, APageThatNeverLoadsDoesNotHoldUpTheRegionAndIsDroppedWhenRemoved) {
    // The system completes connections to a listening socket, but no reply is ever sent, so the
    // page keeps loading.
    QTcpServer silentServer;
    ASSERT_TRUE(silentServer.listen(QHostAddress::LocalHost));
    const std::string address = "http://127.0.0.1:" + std::to_string(silentServer.serverPort()) + "/never";
    const auto web = ShowPage(PageItem(address, true));
    EXPECT_TRUE(web->IsProgressRingVisible());
    ASSERT_TRUE(WaitUntil([&] { return silentServer.hasPendingConnections(); }, 10s));
    // QPointer turns null when the view is destroyed, so the wait below proves the deletion and
    // not just that the control let go of it.
    const QPointer<QWebEngineView> view = web->webContentControl();
    root->ClearChildren();
    EXPECT_TRUE(WaitUntil([&] { return view.isNull(); }));
    EXPECT_EQ(web->webContentControl(), nullptr);
    EXPECT_TRUE(Failures().empty());
}

TEST_F(WebControlTest, APageThatDoesNotLoadInTimeIsRecordedAsNotPlayedOnce) {
    QTcpServer silentServer;
    ASSERT_TRUE(silentServer.listen(QHostAddress::LocalHost));
    const std::string address = "http://127.0.0.1:" + std::to_string(silentServer.serverPort()) + "/never";
    const auto web = ShowPage(PageItem(address, true));
    ASSERT_TRUE(WaitUntil([&] { return !Failures().empty(); }, WebControl::kPageLoadTimeout + 10s));
    EXPECT_EQ(Failures(), std::vector<std::string>{"The page " + address + " did not load within 30 s"});
    // Half a second more gives a second report of the same load the chance to show up.
    RunEventsFor(500ms);
    EXPECT_EQ(Failures().size(), 1u);
}

TEST_F(WebControlTest, OfflineAnAddressShowsTheNetworkPictureUntilTheNetworkChanges) {
    server.SetReply("GET", "/media.html", fakecms::Reply{200, kMediaPage, "text/html"});
    auto state = std::make_shared<FixedNetworkState>(
        ConnectionProfile{"Ethernet", NetworkConnectivityLevel::None, std::nullopt}, std::vector<HostName>{});
    // Takes the place of the fixture's connected state. Locals are destroyed in reverse order, so
    // back goes first, then offline, and the fixture's online last.
    ScopedNetworkState offline{state};
    const auto web = ShowPage(PageItem(server.BaseUrl() + "/media.html", true));
    EXPECT_EQ(web->ShownPicture(), LumConstants::OFFLINE_NETWORK_IMAGE_URL);
    EXPECT_TRUE(Failures().empty());

    ScopedNetworkState back{std::make_shared<FixedNetworkState>(
        ConnectionProfile{"Ethernet", NetworkConnectivityLevel::InternetAccess, std::nullopt}, std::vector<HostName>{})};
    // The connected state is in place before the event, so the control finds the network up when
    // it reacts.
    NetworkUtility::NetworkStatusChanged().Invoke();
    ASSERT_TRUE(Shows(QColor(Qt::green)));
    EXPECT_EQ(web->ShownPicture(), "");
}

TEST_F(WebControlTest, HtmlTextAboveWhatAnAddressHoldsIsShownWhole) {
    // Pictures embedded in the text make it large; the page's end must still be reached.
    const std::string filler = "<!--" + std::string(3 * 1024 * 1024, 'x') + "-->";
    // The 3 MiB comment exceeds the 2 MB that QWebEngineView::setHtml can show, so a text of this
    // size needs another way into the page. The last element proves that it was not cut off.
    const auto web = ShowPage(
        PageItem("<body style=\"background:#ff0000\">" + filler + "<p id=\"end\">end</p></body>", false));
    ASSERT_TRUE(Shows(QColor(Qt::red)));
    EXPECT_TRUE(WaitUntil([&] { return Evaluate(*web, "document.getElementById('end').textContent").toString() == "end"; }));
    EXPECT_EQ(Evaluate(*web, "getComputedStyle(document.body).fontSize").toString(), "40px");
    EXPECT_TRUE(Failures().empty());
}

TEST_F(WebControlTest, APageThatFailsToLoadOrWhoseRendererEndsIsRecordedAsNotPlayed) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const std::string refused = "http://127.0.0.1:" + std::to_string(closed.serverPort()) + "/gone";
    // Listening first yields a free port; once the socket is closed, a connection to that port is
    // refused.
    closed.close();
    ShowPage(PageItem(refused, true));
    ASSERT_TRUE(WaitUntil([&] { return !Failures().empty(); }, 20s));
    EXPECT_NE(Failures().back().find("did not load"), std::string::npos) << Failures().back();
    root->ClearChildren();

    server.SetReply("GET", "/media.html", fakecms::Reply{200, kMediaPage, "text/html", {}});
    const auto web = ShowPage(PageItem(server.BaseUrl() + "/media.html", true));
    ASSERT_TRUE(Shows(QColor(Qt::green)));
    // The refused page may still be on record, so the ended renderer is measured as exactly one
    // failure more than before.
    const std::size_t before = Failures().size();
    ASSERT_EQ(::kill(web->webContentControl()->page()->renderProcessPid(), SIGKILL), 0);
    ASSERT_TRUE(WaitUntil([&] { return Failures().size() == before + 1; }, 20s));
    EXPECT_NE(Failures().back().find("renderer ended"), std::string::npos) << Failures().back();
    EXPECT_EQ(web->ShownPicture(), LumConstants::OFFLINE_NETWORK_IMAGE_URL);
    EXPECT_EQ(web->webContentControl(), nullptr);
}

TEST_F(WebControlTest, APageWhoseScriptsRunAwayWithMemoryIsEndedAndShowsTheOfflinePicture) {
    // Each tick, due every 10 ms, keeps 20 arrays of 1,000,000 numbers. The + 0.5 makes them
    // doubles of 8 bytes, so a tick adds about 160 MB, and the kept list stops the garbage
    // collector from freeing them.
    const std::string runaway =
        "<body style=\"background:#ff0000\"><script>var kept = [];"
        "setInterval(function() { for (var i = 0; i < 20; ++i) kept.push(new Array(1000000).fill(i + 0.5)); }, 10);"
        "</script></body>";
    const auto web = ShowPage(PageItem(runaway, false));
    ASSERT_TRUE(WaitUntil([&] { return !Failures().empty(); }, 50s));
    EXPECT_NE(Failures().back().find("renderer ended"), std::string::npos) << Failures().back();
    EXPECT_EQ(web->ShownPicture(), LumConstants::OFFLINE_NETWORK_IMAGE_URL);
}

TEST_F(WebControlTest, AnInvalidAddressIsReportedOnce) {
    ShowPage(PageItem("not an address", true));
    // Checked without further waiting: the report must exist by the time LoadAsync has completed.
    EXPECT_EQ(Failures().size(), 1u);
}

TEST_F(WebControlTest, AContentUpdateOfItsOwnContentReloadsThePage) {
    const auto web = ShowPage(PageItem("<body style=\"background:#ff0000\"></body>", false));
    ASSERT_TRUE(Shows(QColor(Qt::red)));
    LumLayoutContent other;
    other.result.emplace();
    // The event is raised without naming a control, so the control has to compare ids. This update
    // is for 302 and must leave the page of 301 red.
    other.result->contentId = kContentId + 1;
    other.result->htmlForWindows = "<body style=\"background:#0000ff\"></body>";
    LumEventListner::RaiseContentJsonUpdatedEvent(other);
    // A change that must not happen cannot be awaited, so events run for a fixed time before the
    // pixel is read.
    RunEventsFor(300ms);
    EXPECT_EQ(PixelOf(&host, {160, 90}), QColor(Qt::red));

    // The copy keeps the blue HTML and changes only the id, so the id alone decides whether the
    // page reloads.
    LumLayoutContent own = other;
    own.result->contentId = kContentId;
    LumEventListner::RaiseContentJsonUpdatedEvent(own);
    EXPECT_TRUE(Shows(QColor(Qt::blue)));
}

TEST_F(WebControlTest, TheTouchPageOpensLocalPagesThatReadOnlyTheirOwnFolder) {
    const auto local = LumUtility::LocalFolder();
    std::filesystem::create_directories(local / "Touch");
    std::filesystem::create_directories(local / "Private");
    std::ofstream(local / "Private" / "secret.txt") << "secret";
    std::ofstream(local / "Touch" / "own.txt") << "own";
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before the page loads. The script's read function asks synchronously and turns an
    // exception into 'refused', so Evaluate gets a plain string either way.
    std::ofstream(local / "Touch" / "index.html")
        << "<body style=\"background:#ff0000\"><script>"
           "function read(name) { var r = new XMLHttpRequest(); try { r.open('GET', name, false); r.send();"
           " return r.responseText; } catch (e) { return 'refused'; } }"
           "</script></body>";
    auto web = std::dynamic_pointer_cast<WebControl>(factory.Create(RendererClass::WebControl, *root));
    web->IsPopUp = true;
    web->IsURLContent = true;
    web->ContentUrl = "local://Touch/index.html";
    auto load = web->LoadWebViewContent();
    ASSERT_TRUE(WaitUntil([&] { return load.IsCompleted(); }));
    ASSERT_TRUE(Shows(QColor(Qt::red)));
    EXPECT_FALSE(web->HasInputShield());
    // Reading a file of its own folder first proves that requests work at all, so the next one
    // fails because of the folder and not because of the script.
    EXPECT_EQ(Evaluate(*web, "read('own.txt')").toString(), "own");
    EXPECT_NE(Evaluate(*web, "read('../Private/secret.txt')").toString(), "secret");
}

}  // namespace
}  // namespace lumora::testing
