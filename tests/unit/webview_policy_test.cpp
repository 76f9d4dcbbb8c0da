/*
 * Tests the webview's fixed policies: which navigations, responses, new windows and downloads go
 * ahead, which origins get capture devices without a prompt, how script dialogs and file choosers
 * are answered, and which engine settings a window definition produces. Most tests walk tables of
 * inputs under SCOPED_TRACE, so a failure names the input that caused it.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "webview/capture_policy.hpp"
#include "webview/dialog_policy.hpp"
#include "webview/engine_settings.hpp"
#include "webview/request_policy.hpp"

namespace larkspan::webview {
namespace {

TEST(WebviewNavigationPolicy, CancelsDownloadsAndAllowsEverythingElse) {
    struct Case {
        NavigationRequest request;
        PolicyAnswer expected;
    };
    // Only the third field decides: when it is true the navigation is cancelled whatever the URL,
    // and otherwise even an unparsable string is allowed.
    const Case cases[] = {
        {{"https://larkspan.orvane.ru/next", true, false}, PolicyAnswer::allow},
        {{"https://elsewhere.example/", true, false}, PolicyAnswer::allow},
        {{"http://127.0.0.1:8080/page", false, false}, PolicyAnswer::allow},
        {{"kavra://localhost/index.html", true, false}, PolicyAnswer::allow},
        {{"ipc://localhost/x", false, false}, PolicyAnswer::allow},
        {{"about:blank", false, false}, PolicyAnswer::allow},
        {{"data:text/html,hi", false, false}, PolicyAnswer::allow},
        {{"mailto:someone@example.com", true, false}, PolicyAnswer::allow},
        {{"not a url", true, false}, PolicyAnswer::allow},
        {{"https://larkspan.orvane.ru/file.zip", true, true}, PolicyAnswer::cancel},
        {{"https://larkspan.orvane.ru/report.pdf", false, true}, PolicyAnswer::cancel},
        {{"blob:https://larkspan.orvane.ru/1234", true, true}, PolicyAnswer::cancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.request.url));
        EXPECT_EQ(decide_navigation(c.request), c.expected);
    }
}

TEST(WebviewNavigationPolicy, ResponsesLoadInPlaceWhetherOrNotDisplayable) {
    // All four combinations of the two flags load in place.
    for (bool displayable : {true, false}) {
        for (bool main_frame : {true, false}) {
            EXPECT_EQ(decide_response({displayable, main_frame}), PolicyAnswer::allow);
        }
    }
}

TEST(WebviewNavigationPolicy, NoNewWindowAndNoDownload) {
    // The answer does not depend on the URL, the empty one included.
    for (const char* url :
         {"https://larkspan.orvane.ru/", "about:blank", "", "kavra://localhost/"}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(decide_new_window(url), NewWindowAnswer::none);
        EXPECT_EQ(decide_download(url), DownloadAnswer::cancel);
    }
}

TEST(WebviewCapturePolicy, GrantsOnlyTheServiceOriginAndLocalPages) {
    constexpr std::string_view service = "https://larkspan.orvane.ru";
    struct Case {
        std::string page_url;
        PermissionAnswer expected;
    };
    // Origins compare scheme, host and port. Case is ignored in scheme and host, port 443 equals
    // an omitted https port, and user info, path, query and fragment are ignored. A subdomain, a
    // longer host with the same start, or the parent domain is another origin. Local pages match
    // at any path, but only on host localhost with no port.
    const Case cases[] = {
        {"https://larkspan.orvane.ru/", PermissionAnswer::grant},
        {"https://larkspan.orvane.ru/call/42?x=1#top", PermissionAnswer::grant},
        {"https://LARKSPAN.orvane.RU/", PermissionAnswer::grant},
        {"HTTPS://larkspan.orvane.ru/", PermissionAnswer::grant},
        {"https://larkspan.orvane.ru:443/", PermissionAnswer::grant},
        {"https://user:pw@larkspan.orvane.ru/", PermissionAnswer::grant},
        {"kavra://localhost/", PermissionAnswer::grant},
        {"kavra://localhost/index.html", PermissionAnswer::grant},
        {"kavra://LOCALHOST/deep/page.html", PermissionAnswer::grant},
        // Another scheme, port or host is another origin.
        {"http://larkspan.orvane.ru/", PermissionAnswer::deny},
        {"https://larkspan.orvane.ru:8443/", PermissionAnswer::deny},
        {"https://evil.larkspan.orvane.ru/", PermissionAnswer::deny},
        {"https://larkspan.orvane.ru.evil.example/", PermissionAnswer::deny},
        {"https://orvane.ru/", PermissionAnswer::deny},
        {"https://evil.example/?https://larkspan.orvane.ru/", PermissionAnswer::deny},
        {"kavra://otherhost/", PermissionAnswer::deny},
        {"kavra://localhost:8080/", PermissionAnswer::deny},
        {"ipc://localhost/", PermissionAnswer::deny},
        // Opaque origins and no page at all.
        {"about:blank", PermissionAnswer::deny},
        {"data:text/html,<video>", PermissionAnswer::deny},
        {"blob:https://larkspan.orvane.ru/5b1e", PermissionAnswer::deny},
        {"file:///home/user/page.html", PermissionAnswer::deny},
        {"", PermissionAnswer::deny},
        {"larkspan.orvane.ru", PermissionAnswer::deny},
    };
    const CaptureKind camera[] = {CaptureKind::camera};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page_url);
        // Only the camera is asked for here; the device kind does not change the answer, as a
        // later test shows.
        EXPECT_EQ(decide_capture({c.page_url, camera}, service), c.expected);
    }
}

TEST(WebviewCapturePolicy, ComparesPortsOfALoopbackService) {
    constexpr std::string_view service = "http://127.0.0.1:47811";
    struct Case {
        std::string page_url;
        PermissionAnswer expected;
    };
    // On a loopback service the port must match exactly, and localhost is a different host from
    // 127.0.0.1.
    const Case cases[] = {
        {"http://127.0.0.1:47811/", PermissionAnswer::grant},
        {"http://127.0.0.1:47811/camera.html", PermissionAnswer::grant},
        {"http://127.0.0.1:47812/", PermissionAnswer::deny},
        {"http://127.0.0.1/", PermissionAnswer::deny},
        {"http://localhost:47811/", PermissionAnswer::deny},
        {"https://127.0.0.1:47811/", PermissionAnswer::deny},
        {"kavra://localhost/", PermissionAnswer::grant},
    };
    const CaptureKind both[] = {CaptureKind::microphone, CaptureKind::camera};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page_url);
        EXPECT_EQ(decide_capture({c.page_url, both}, service), c.expected);
    }
}

TEST(WebviewCapturePolicy, DefaultPortOfTheServiceMatchesAnOmittedOne) {
    const CaptureKind mic[] = {CaptureKind::microphone};
    // The default port counts in both directions: 443 written in the service matches a page
    // without a port, and 80 written in the page matches a service without one.
    EXPECT_EQ(
        decide_capture({"https://larkspan.orvane.ru/", mic}, "https://larkspan.orvane.ru:443"),
        PermissionAnswer::grant);
    EXPECT_EQ(decide_capture({"http://example.test:80/", mic}, "http://example.test"),
              PermissionAnswer::grant);
}

TEST(WebviewCapturePolicy, EveryDeviceKindFollowsTheOriginAndEmptyRequestsAreDenied) {
    constexpr std::string_view service = "https://larkspan.orvane.ru";
    for (CaptureKind kind : {CaptureKind::microphone, CaptureKind::camera, CaptureKind::screen,
                             CaptureKind::device_list}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const CaptureKind kinds[] = {kind};
        // Each of the four kinds is granted at the service and local origins and denied elsewhere.
        EXPECT_EQ(decide_capture({"https://larkspan.orvane.ru/", kinds}, service),
                  PermissionAnswer::grant);
        EXPECT_EQ(decide_capture({"kavra://localhost/", kinds}, service), PermissionAnswer::grant);
        EXPECT_EQ(decide_capture({"https://other.example/", kinds}, service),
                  PermissionAnswer::deny);
    }
    // An empty kind list is denied even at the service's own origin.
    EXPECT_EQ(decide_capture({"https://larkspan.orvane.ru/", {}}, service), PermissionAnswer::deny);
}

TEST(WebviewCapturePolicy, AServiceOriginThatIsNoOriginLeavesOnlyLocalPages) {
    const CaptureKind camera[] = {CaptureKind::camera};
    // None of these yields a real origin, so the service matches no page; a "null" page does not
    // equal a "null" service because opaque origins equal none.
    for (const char* service : {"null", "", "data:text/plain,x"}) {
        SCOPED_TRACE(service);
        EXPECT_EQ(decide_capture({"kavra://localhost/", camera}, service), PermissionAnswer::grant);
        EXPECT_EQ(decide_capture({"https://larkspan.orvane.ru/", camera}, service),
                  PermissionAnswer::deny);
        EXPECT_EQ(decide_capture({"null", camera}, service), PermissionAnswer::deny);
    }
}

TEST(WebviewScriptDialogPolicy, AnswersAsIfDismissedAtOnce) {
    struct Case {
        ScriptDialogKind kind;
        bool confirmed;
    };
    // Alert, confirm and prompt come back unconfirmed and without text.
    const Case cases[] = {
        {ScriptDialogKind::alert, false},
        {ScriptDialogKind::confirm, false},
        {ScriptDialogKind::prompt, false},
        // The page may always be left.
        {ScriptDialogKind::before_unload, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        const ScriptDialogAnswer answer = answer_script_dialog(c.kind);
        EXPECT_EQ(answer.confirmed, c.confirmed);
        EXPECT_EQ(answer.prompt_text, std::nullopt);
    }
}

TEST(WebviewFileChooserPolicy, OptionsFollowTheInput) {
    for (bool multiple : {false, true}) {
        for (bool directories : {false, true}) {
            // Both flags are copied from the request in all four combinations, and the chooser is
            // modal in each.
            SCOPED_TRACE(testing::Message() << multiple << directories);
            const FileChooserOptions options = file_chooser_options({multiple, directories});
            EXPECT_EQ(options.select_multiple, multiple);
            EXPECT_EQ(options.choose_directories, directories);
            EXPECT_TRUE(options.modal);
        }
    }
}

TEST(WebviewFileChooserPolicy, OnlyAConfirmedSelectionReachesThePage) {
    const std::vector<std::string> chosen{"/home/user/a.txt", "/home/user/b c.png"};
    // Selected paths pass through only on confirmation; a cancel empties the list, and a confirmed
    // empty selection stays empty.
    EXPECT_EQ(file_chooser_result(true, chosen), chosen);
    EXPECT_TRUE(file_chooser_result(false, chosen).empty());
    EXPECT_TRUE(file_chooser_result(true, {}).empty());
    EXPECT_TRUE(file_chooser_result(false, {}).empty());
}

TEST(WebviewEngineSettings, FixedTableWithScriptsFromTheDefinition) {
    config::WindowDefinition definition;
    // A default definition, with false as the second argument, gives the base table: scripts and
    // media streams on, playback without a user gesture, tabs to links, and no back-forward
    // gestures, developer extras or mock capture devices.
    const EngineSettings settings = engine_settings(definition, false);
    EXPECT_TRUE(settings.javascript_enabled);
    EXPECT_FALSE(settings.media_playback_requires_user_gesture);
    EXPECT_TRUE(settings.tabs_to_links);
    EXPECT_FALSE(settings.back_forward_gestures);
    EXPECT_FALSE(settings.developer_extras);
    EXPECT_TRUE(settings.media_stream);
    EXPECT_FALSE(settings.mock_capture_devices);

    definition.javascript_disabled = true;
    // Disabling JavaScript in the definition turns scripts off, and true as the second argument
    // turns mock capture devices on.
    const EngineSettings changed = engine_settings(definition, true);
    EXPECT_FALSE(changed.javascript_enabled);
    // The inspector stays out whatever the definition says.
    EXPECT_FALSE(changed.developer_extras);
    EXPECT_TRUE(changed.mock_capture_devices);
}

}  // namespace
}  // namespace larkspan::webview
