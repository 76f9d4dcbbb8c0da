// The menu extension's commands through the bridge on the fake backend: menus
// and items that a page builds, their bad inputs, and menus installed in the
// window or opened as context menus whose items report back to the page.
#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "shell/resource_table.hpp"
#include "tests/glue/glue_fixture.hpp"

namespace larkspan::fake {
namespace {

struct Answered {
    bool ok = false;
    std::string body;
};

// Calls plugin:menu|<command> (or a full "plugin:x|y") from the local page.
Answered call(Glue& glue, std::string_view command, std::string body) {
    // A short command is prefixed with "plugin:menu|" and a full one is kept as it is: "new"
    // becomes "plugin:menu|new", while "plugin:image|new" or "plugin:resources|close" reach other
    // extensions unchanged.
    const std::string full = command.starts_with("plugin:")
                                 ? std::string(command)
                                 : fmt::format("plugin:menu|{}", command);
    // The fake backend is drained right after the request so that the work the request queued runs
    // before the answer is read. An exchange that still has no response is reported as "<no
    // answer>" with ok false.
    auto exchange = glue.main().ipc_request(ipc_request(full, std::move(body)));
    glue.backend.drain();
    if (!exchange->response) return {false, "<no answer>"};
    // A reply counts as a success only when the Kavra-Response header is present and equals "ok".
    // A missing header or any other value is a failure, and the body then carries the error text.
    const auto* state = find_header(exchange->response->headers, "Kavra-Response");
    return {state != nullptr && *state == "ok", exchange->response->body};
}

// One step of a scripted case: "$N" in the body stands for the resource id
// that step N answered (its [rid, id] or {"rid": …}).
struct Step {
    // Either a short menu command or a full "plugin:x|y" name, passed to call as it stands.
    const char* command;
    // JSON arguments that may hold "$N" marks, filled in from the handles of earlier steps just
    // before the call.
    const char* body;
    // The expected success flag, checked for every step whether or not an answer is given.
    bool ok;
    // The exact answer, with "$N" replaced; or, with a leading "~", a part of it.
    std::optional<std::string> answer = std::nullopt;
};

// The name names the generated test through the lambda at the end of the instantiation and through
// PrintTo, so a failing case shows its name rather than raw bytes.
struct ScriptCase {
    const char* name;
    std::vector<Step> steps;
};

// Lets gtest print a case as its name in failure messages instead of dumping the struct's bytes.
void PrintTo(const ScriptCase& c, std::ostream* os) {
    *os << c.name;
}

// The marks are replaced from the highest index down so that a shorter mark never eats the front
// of a longer one. With thirteen handles, "$12" is filled with rids[12] before "$1" is tried; the
// other order would turn it into rids[1] followed by "2". Marks at or beyond rids.size() are left
// as they are.
std::string substitute(std::string text, const std::vector<std::string>& rids) {
    for (std::size_t i = rids.size(); i-- > 0;) {
        const std::string mark = fmt::format("${}", i);
        // The search starts again from the front after every replacement, so each occurrence of
        // the mark is replaced, not only the first.
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
            text.replace(at, mark.size(), rids[i]);
        }
    }
    return text;
}

// Turns an answer into the text of the handle it carries. A number is used as it is, a non-empty
// array gives its first element ("[5,\"file\"]" gives "5"), and an object gives its "rid" field. A
// failure, unparsable JSON or any other shape gives "0".
std::string rid_of(const Answered& answered) {
    if (!answered.ok) return "0";
    boost::system::error_code error;
    const auto value = boost::json::parse(answered.body, error);
    if (error) return "0";
    if (value.is_number()) return boost::json::serialize(value);
    if (const auto* list = value.if_array(); list && !list->empty()) {
        return boost::json::serialize(list->front());
    }
    if (const auto* object = value.if_object(); object && object->contains("rid")) {
        return boost::json::serialize(object->at("rid"));
    }
    return "0";
}

// Each ScriptCase runs as its own test on a fresh Glue, so handles and menus never leak from one
// case into another.
class MenuScript : public testing::TestWithParam<ScriptCase> {};

TEST_P(MenuScript, AnswersEachStep) {
    Glue glue;
    glue.start();
    // rids[N] is always the handle from step N. A step that fails or answers "null" still pushes
    // "0", so the later "$N" marks stay aligned with step numbers.
    std::vector<std::string> rids;
    for (std::size_t i = 0; i < GetParam().steps.size(); ++i) {
        const Step& step = GetParam().steps[i];
        const std::string body = substitute(step.body, rids);
        const Answered answered = call(glue, step.command, body);
        // The handle is pushed before the answer is checked, so a step's expected answer can name
        // its own handle. Step 0 of the first case expects "[$0,\"file\"]", and that "$0" is
        // filled from the answer of step 0 itself.
        rids.push_back(rid_of(answered));
        EXPECT_EQ(answered.ok, step.ok)
            << "step " << i << ": " << step.command << " " << body << " -> " << answered.body;
        if (step.answer) {
            // A leading "~" means the substituted rest only has to appear somewhere in the body.
            // This is used where the full error text is long or not fixed, such as "~expected
            // u32".
            if (step.answer->starts_with("~")) {
                EXPECT_NE(answered.body.find(substitute(step.answer->substr(1), rids)),
                          std::string::npos)
                    << "step " << i << ": " << answered.body;
            } else {
                // Without "~" the whole body must match exactly, including JSON quoting and the
                // order of keys.
                EXPECT_EQ(answered.body, substitute(*step.answer, rids)) << "step " << i;
            }
        }
    }
}

// In the positions case, prepend puts b first and insert at 1 places c before a, giving b, c, a.
// With three items, insert at 4 and remove_at 3 are refused as out of range. 4294967295 still
// parses but is refused, while 4294967296 fails as an invalid argument. In
// no_menu_contains_itself, step 8 holds a good item and a looping one, and the later empty "items"
// answer shows that neither was added.
INSTANTIATE_TEST_SUITE_P(
    Commands, MenuScript,
    testing::Values(
        ScriptCase{
            "build_list_and_change_an_item",
            {{"new", R"({"kind":"Submenu","id":"file","text":"File"})", true, "[$0,\"file\"]"},
             {"new", R"({"kind":"MenuItem","id":"open","text":"Open","accelerator":"Ctrl+O"})",
              true},
             {"append", R"({"rid":$0,"items":[$1]})", true, "null"},
             {"items", R"({"rid":$0})", true, R"([{"rid":$1,"id":"open","kind":"MenuItem"}])"},
             {"text", R"({"rid":$1})", true, "\"Open\""},
             {"set_text", R"({"rid":$1,"text":"Reopen"})", true, "null"},
             {"text", R"({"rid":$1})", true, "\"Reopen\""},
             {"is_enabled", R"({"rid":$1})", true, "true"},
             {"set_enabled", R"({"rid":$1,"enabled":false})", true, "null"},
             {"is_enabled", R"({"rid":$1})", true, "false"},
             {"get", R"({"rid":$0,"id":"open"})", true,
              R"({"rid":$1,"id":"open","kind":"MenuItem"})"},
             {"get", R"({"rid":$0,"id":"nothing"})", true, "null"},
             {"set_accelerator", R"({"rid":$1,"accelerator":null})", true, "null"},
             {"text", R"({"rid":$0})", true, "\"File\""}}},
        ScriptCase{
            "positions",
            {{"new", R"({"kind":"Menu"})", true},
             {"new", R"({"kind":"MenuItem","id":"a"})", true},
             {"new", R"({"kind":"MenuItem","id":"b"})", true},
             {"new", R"({"kind":"MenuItem","id":"c"})", true},
             {"append", R"({"rid":$0,"items":[$1]})", true},
             {"prepend", R"({"rid":$0,"items":[$2]})", true},
             {"insert", R"({"rid":$0,"items":[$3],"position":1})", true},
             {"items", R"({"rid":$0})", true,
              R"([{"rid":$2,"id":"b","kind":"MenuItem"},{"rid":$3,"id":"c","kind":"MenuItem"},{"rid":$1,"id":"a","kind":"MenuItem"}])"},
             {"insert", R"({"rid":$0,"items":[$3],"position":4})", false,
              "\"position 4 is out of range: the menu has 3 items\""},
             {"remove_at", R"({"rid":$0,"position":3})", false,
              "\"position 3 is out of range: the menu has 3 items\""},
             {"remove_at", R"({"rid":$0,"position":0})", true,
              R"({"rid":$2,"id":"b","kind":"MenuItem"})"},
             {"remove", R"({"rid":$0,"item":$1})", true, "null"},
             {"remove", R"({"rid":$0,"item":$1})", false,
              "\"resource id $1 is not an item of the menu\""},
             {"items", R"({"rid":$0})", true, R"([{"rid":$3,"id":"c","kind":"MenuItem"}])"},
             {"remove_at", R"({"rid":$0,"position":4294967295})", false},
             {"insert", R"({"rid":$0,"items":[$1],"position":4294967296})", false,
              "~invalid args `position` for command `insert`"}}},
        ScriptCase{
            "no_menu_contains_itself",
            {{"new", R"({"kind":"Submenu","id":"a"})", true},
             {"new", R"({"kind":"Submenu","id":"b"})", true},
             {"new", R"({"kind":"Menu","id":"bar"})", true},
             {"append", R"({"rid":$0,"items":[$0]})", false,
              "\"menu `a` cannot contain itself: it is `a` or one of its submenus\""},
             {"append", R"({"rid":$0,"items":[$1]})", true},
             {"append", R"({"rid":$1,"items":[$0]})", false,
              "\"menu `b` cannot contain itself: it is `a` or one of its submenus\""},
             {"append", R"({"rid":$0,"items":[$2]})", false,
              "\"a Menu cannot be an item of another menu: use a Submenu\""},
             // All or nothing: the good first item is not added either.
             {"new", R"({"kind":"MenuItem","id":"x"})", true},
             {"append", R"({"rid":$1,"items":[$7,$0]})", false},
             {"items", R"({"rid":$1})", true, "[]"},
             {"new", R"({"kind":"Submenu","items":[$0]})", true},
             {"new", R"({"kind":"MenuItem","items":[$7]})", false, "\"a MenuItem holds no items\""},
             {"append", R"({"rid":$7,"items":[$0]})", false,
              "\"resource id $7 is a MenuItem, not a menu or submenu\""}}},
        ScriptCase{"check_items",
                   {{"new", R"({"kind":"Check","id":"wrap","text":"Wrap","checked":true})", true},
                    {"is_checked", R"({"rid":$0})", true, "true"},
                    {"set_checked", R"({"rid":$0,"checked":false})", true, "null"},
                    {"is_checked", R"({"rid":$0})", true, "false"},
                    {"set_checked", R"({"rid":$0,"checked":1})", false,
                     "\"invalid args `checked` for command `set_checked`: invalid type: integer "
                     "`1`, expected a boolean\""},
                    {"new", R"({"kind":"MenuItem"})", true},
                    {"is_checked", R"({"rid":$5})", false, "\"a MenuItem has no check mark\""},
                    {"new", R"({"kind":"MenuItem","checked":true})", false,
                     "\"only a Check item has a check mark\""}}},
        ScriptCase{
            "predefined_and_icon_items",
            {{"new", R"({"kind":"Predefined","item":"Copy"})", true},
             {"text", R"({"rid":$0})", true, "\"Copy\""},
             {"set_accelerator", R"({"rid":$0,"accelerator":"Ctrl+K"})", false,
              "\"a Predefined has no accelerator\""},
             {"new", R"({"kind":"Predefined","item":"Separator"})", true},
             {"text", R"({"rid":$3})", false, "\"a Predefined has no text\""},
             {"new", R"({"kind":"Predefined","item":"Teleport"})", false,
              "\"invalid args `item` for command `new`: unknown predefined item "
              "\\\"Teleport\\\"\""},
             {"new", R"({"kind":"Predefined"})", false},
             {"new", R"({"kind":"Icon","icon":{"rgba":[1,2,3,4],"width":1,"height":1}})", true},
             {"set_icon", R"({"rid":$7,"icon":{"rgba":[1,2,3],"width":1,"height":1}})", false,
              "\"invalid args `icon` for command `set_icon`: image of 1x1 needs 4 rgba "
              "bytes, got 3\""},
             {"set_icon", R"({"rid":$7,"icon":{"rgba":[1,2,3,256],"width":1,"height":1}})", false},
             {"set_icon", R"({"rid":$7,"icon":{"rgba":[],"width":0,"height":0}})", false},
             {"set_icon", R"({"rid":$7,"icon":{"rgba":[],"width":100000,"height":100000}})", false,
              "~is out of range"},
             {"set_icon", R"({"rid":$7,"icon":null})", true, "null"},
             {"set_icon", R"({"rid":$0,"icon":null})", false, "\"a Predefined has no icon\""}}},
        ScriptCase{
            "an_image_made_by_the_page_as_icon",
            {{"plugin:image|new", R"({"rgba":[1,2,3,4,5,6,7,8],"width":2,"height":1})", true},
             {"new", R"({"kind":"Icon","id":"i","icon":$0})", true},
             {"new", R"({"kind":"Menu"})", true},
             {"set_icon", R"({"rid":$1,"icon":$2})", false, "\"resource id $2 is not an image\""},
             {"set_icon", R"({"rid":$1,"icon":4000})", false, "\"resource id 4000 is invalid\""},
             {"set_icon", R"({"rid":$1,"icon":-1})", false, "~expected u32"},
             {"set_icon", R"({"rid":$1,"icon":"x"})", false,
              "~expected an image resource id or {rgba, width, height}"},
             // The item keeps its own copy when the page closes the image.
             {"plugin:resources|close", R"({"rid":$0})", true, "null"},
             {"set_icon", R"({"rid":$1,"icon":$0})", false, "\"resource id $0 is invalid\""},
             {"text", R"({"rid":$1})", true}}},
        ScriptCase{
            "bad_input",
            {{"new", R"({})", false,
              "\"invalid args `kind` for command `new`: command new missing required key "
              "kind\""},
             {"new", R"({"kind":5})", false,
              "\"invalid args `kind` for command `new`: invalid type: integer `5`, "
              "expected a string\""},
             {"new", R"({"kind":"Bogus"})", false, "~unknown kind \\\"Bogus\\\""},
             {"new", R"({"kind":"MenuItem","accelerator":"Ctrl+Nope"})", false,
              "~unknown key or modifier"},
             {"new", R"({"kind":"MenuItem","accelerator":"Ctrl+Shift"})", false, "~names no key"},
             {"new", R"({"kind":"MenuItem","enabled":"yes"})", false, "~expected a boolean"},
             {"text", R"({"rid":-1})", false, "~expected u32"},
             {"text", R"({"rid":4000})", false, "\"resource id 4000 is invalid\""},
             {"append", R"({"rid":4000,"items":[]})", false, "\"resource id 4000 is invalid\""},
             {"new", R"({"kind":"Menu"})", true},
             {"append", R"({"rid":$9,"items":"x"})", false, "~expected a sequence of resource ids"},
             {"append", R"({"rid":$9,"items":[4000]})", false, "\"resource id 4000 is invalid\""},
             {"set_text", R"({"rid":$9,"text":"x"})", false, "\"a Menu has no text\""},
             {"popup", R"({"rid":$9})", false, "\"the menu has no items\""},
             {"popup", R"({"rid":$9,"position":{"x":"1","y":2}})", false,
              "~expected a whole number"},
             {"popup", R"({"rid":$9,"position":[1,2]})", false, "~expected a position"},
             {"set_as_window_menu", R"({"rid":$9,"label":"elsewhere"})", false,
              "\"window not found\""},
             {"set_as_windows_menu_for_nsapp", R"({"rid":$9})", true, "null"},
             {"set_as_help_menu_for_nsapp", R"({"rid":4000})", false,
              "\"resource id 4000 is invalid\""}}},
        ScriptCase{"a_closed_handle_is_gone",
                   {{"new", R"({"kind":"Submenu","id":"s"})", true},
                    {"new", R"({"kind":"MenuItem","id":"i"})", true},
                    {"append", R"({"rid":$0,"items":[$1]})", true},
                    {"plugin:resources|close", R"({"rid":$1})", true, "null"},
                    {"text", R"({"rid":$1})", false, "\"resource id $1 is invalid\""},
                    {"remove", R"({"rid":$0,"item":$1})", false, "\"resource id $1 is invalid\""},
                    // The item lives on in its menu and gets a new handle.
                    {"items", R"({"rid":$0})", true, "~\"id\":\"i\""}}}),
    [](const testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

// ---- Installed menus and context menus --------------------------------------

// Builds Menu > Submenu "Tools" > [MenuItem "run" (Ctrl+R), Check "wrap",
// Predefined Quit] and answers the menu's handle.
std::string build_tools_menu(Glue& glue) {
    // Each handle comes from rid_of, so a failed "new" yields "0" and the append below then fails
    // as well.
    const auto submenu =
        rid_of(call(glue, "new", R"({"kind":"Submenu","id":"tools","text":"Tools"})"));
    const auto run = rid_of(call(
        glue, "new", R"({"kind":"MenuItem","id":"run","text":"Run","accelerator":"CmdOrCtrl+R"})"));
    const auto wrap = rid_of(call(glue, "new", R"({"kind":"Check","id":"wrap","text":"Wrap"})"));
    const auto quit = rid_of(call(glue, "new", R"({"kind":"Predefined","item":"Quit"})"));
    // EXPECT rather than ASSERT, because gtest's ASSERT can only return from a void function and
    // this helper returns the handle.
    EXPECT_TRUE(call(glue, "append",
                     fmt::format(R"({{"rid":{},"items":[{},{},{}]}})", submenu, run, wrap, quit))
                    .ok);
    // The bar is given its submenu through the "items" argument of "new" rather than a separate
    // append.
    const auto bar =
        rid_of(call(glue, "new", fmt::format(R"({{"kind":"Menu","items":[{}]}})", submenu)));
    return bar;
}

// Returns the first item with the exact label, or nullptr when none matches. The pointer points
// into the vector and stays valid only while that vector is left unchanged.
const platform::MenuItem* item_labelled(const std::vector<platform::MenuItem>& items,
                                        std::string_view label) {
    for (const auto& item : items) {
        if (item.label == label) return &item;
    }
    return nullptr;
}

// Searches every script the fake window has run so far. The tests clear the scripts before a
// click, so a match can only come from that click.
bool any_script_contains(const FakeWindow& window, std::string_view text) {
    for (const auto& script : window.scripts) {
        if (script.find(text) != std::string::npos) return true;
    }
    return false;
}

// The image is closed at 307, before the menu is installed at 308, so the drawn icon can only come
// from a copy the item took when it was made. The size checks and the eight rgba bytes show that
// the copy is complete.
TEST(GlueMenus, AnIconItemKeepsThePagesImageAfterThePageClosesIt) {
    Glue glue;
    glue.start();
    const auto image = rid_of(
        call(glue, "plugin:image|new", R"({"rgba":[1,2,3,4,5,6,7,8],"width":2,"height":1})"));
    const auto item = rid_of(
        call(glue, "new", fmt::format(R"({{"kind":"Icon","text":"Pic","icon":{}}})", image)));
    const auto submenu = rid_of(
        call(glue, "new", fmt::format(R"({{"kind":"Submenu","text":"View","items":[{}]}})", item)));
    const auto bar =
        rid_of(call(glue, "new", fmt::format(R"({{"kind":"Menu","items":[{}]}})", submenu)));
    ASSERT_TRUE(call(glue, "plugin:resources|close", fmt::format(R"({{"rid":{}}})", image)).ok);
    ASSERT_TRUE(call(glue, "set_as_window_menu", fmt::format(R"({{"rid":{}}})", bar)).ok);

    ASSERT_TRUE(glue.main().menu);
    // submenus[0] is the "View" submenu, because the bar holds exactly that one submenu.
    const auto* shown = item_labelled(glue.main().menu->submenus[0].items, "Pic");
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(shown->icon);
    EXPECT_EQ(shown->icon->width, 2u);
    EXPECT_EQ(shown->icon->height, 1u);
    const std::vector<std::uint8_t> expected{1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_TRUE(std::ranges::equal(shown->icon->rgba(), expected));
}

TEST(GlueMenus, AnAppMenuReplacesTheBarAndItsItemsReachThePage) {
    Glue glue;
    glue.start();
    // The listener on the menu-event channel is what lets a click reach the page as a script in
    // the window. The tests that check click scripts register it before they click.
    ASSERT_TRUE(
        call(glue, "plugin:event|listen", R"({"event":"kavra://menu-event","handler":3})").ok);
    const auto bar = build_tools_menu(glue);
    // An accepted install answers with the JSON text "null".
    ASSERT_EQ(call(glue, "set_as_app_menu", fmt::format(R"({{"rid":{}}})", bar)).body, "null");

    ASSERT_TRUE(glue.main().menu);
    const platform::Menu& shown = *glue.main().menu;
    ASSERT_EQ(shown.submenus.size(), 1u);
    EXPECT_EQ(shown.submenus[0].title, "Tools");
    const auto* run = item_labelled(shown.submenus[0].items, "Run");
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(run->custom);
    ASSERT_TRUE(run->shortcut);
    // The item was created with "CmdOrCtrl+R", and it reaches the platform as the GTK accelerator
    // "<Primary>r".
    EXPECT_EQ(platform::gtk_accelerator(*run->shortcut), "<Primary>r");
    // Windows built later get it too.
    ASSERT_TRUE(glue.backend.menu());
    EXPECT_EQ(glue.backend.menu()->submenus[0].title, "Tools");

    // The scripts are cleared so that the check below sees only what this click produced.
    glue.main().scripts.clear();
    glue.main().on_menu(*run);
    glue.backend.drain();
    EXPECT_TRUE(any_script_contains(glue.main(), R"({"id":"run"})"));

    // A check item reports and keeps its new state.
    platform::MenuItem wrap = *item_labelled(shown.submenus[0].items, "Wrap");
    EXPECT_TRUE(wrap.checkable);
    wrap.checked = true;
    glue.main().on_menu(wrap);
    glue.backend.drain();
    EXPECT_TRUE(any_script_contains(glue.main(), R"({"id":"wrap","checked":true})"));

    // A standard item acts as in the default menu.
    EXPECT_FALSE(glue.backend.quit_called());
    // The Predefined Quit item is drawn with the label "Quit Larkspan". Activating it sets
    // quit_called without any drain, unlike the custom items, whose events only appear after a
    // drain.
    glue.main().on_menu(*item_labelled(glue.main().menu->submenus[0].items, "Quit Larkspan"));
    EXPECT_TRUE(glue.backend.quit_called());
}

TEST(GlueMenus, ChangingAnInstalledMenuRedrawsIt) {
    Glue glue;
    glue.start();
    const auto bar = build_tools_menu(glue);
    ASSERT_TRUE(call(glue, "set_as_window_menu", fmt::format(R"({{"rid":{}}})", bar)).ok);
    // "get" on the bar finds "tools" and "run" even though "run" sits inside the submenu, so the
    // lookup reaches nested items.
    const auto tools = rid_of(call(glue, "get", fmt::format(R"({{"rid":{},"id":"tools"}})", bar)));
    const auto run = rid_of(call(glue, "get", fmt::format(R"({{"rid":{},"id":"run"}})", bar)));
    ASSERT_TRUE(call(glue, "set_text", fmt::format(R"({{"rid":{},"text":"Run all"}})", run)).ok);
    ASSERT_TRUE(call(glue, "set_enabled", fmt::format(R"({{"rid":{},"enabled":false}})", run)).ok);
    // No install call is repeated, so the new label and the disabled state are visible only
    // because changing an installed item redraws the window's menu.
    const auto* shown = item_labelled(glue.main().menu->submenus[0].items, "Run all");
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->enabled);
    // Position 0 of "tools" is Run, which was renamed "Run all", and its removal shows at once in
    // the drawn menu.
    ASSERT_TRUE(call(glue, "remove_at", fmt::format(R"({{"rid":{},"position":0}})", tools)).ok);
    EXPECT_EQ(item_labelled(glue.main().menu->submenus[0].items, "Run all"), nullptr);
    // The page's handle of the item's check state follows a click.
    const auto wrap = rid_of(call(glue, "get", fmt::format(R"({{"rid":{},"id":"wrap"}})", bar)));
    // The copy is taken from the redrawn menu, where Wrap is now the first item.
    platform::MenuItem clicked = *item_labelled(glue.main().menu->submenus[0].items, "Wrap");
    clicked.checked = true;
    glue.main().on_menu(clicked);
    glue.backend.drain();
    // The page's handle reads true without any set_checked call, so the click updated the stored
    // check state.
    EXPECT_EQ(call(glue, "is_checked", fmt::format(R"({{"rid":{}}})", wrap)).body, "true");
}

TEST(GlueMenus, AMenuBarHoldsSubmenusOnly) {
    Glue glue;
    glue.start();
    const auto item = rid_of(call(glue, "new", R"({"kind":"MenuItem","id":"loose"})"));
    const auto bar =
        rid_of(call(glue, "new", fmt::format(R"({{"kind":"Menu","items":[{}]}})", item)));
    // A bar holding a MenuItem directly is refused before anything is drawn. The error names the
    // item by its id, here `loose`.
    EXPECT_EQ(call(glue, "set_as_app_menu", fmt::format(R"({{"rid":{}}})", bar)).body,
              "\"a menu bar holds only submenus: `loose` is a MenuItem\"");
    // Nothing was installed.
    ASSERT_FALSE(glue.main().menu);
    // An installed bar takes no loose item either.
    const auto tools = rid_of(call(glue, "new", R"({"kind":"Submenu","id":"tools"})"));
    const auto good =
        rid_of(call(glue, "new", fmt::format(R"({{"kind":"Menu","items":[{}]}})", tools)));
    ASSERT_TRUE(call(glue, "set_as_window_menu", fmt::format(R"({{"rid":{}}})", good)).ok);
    // The same rule holds on an append to a bar that is already installed, while the append at 400
    // goes into the submenu and succeeds.
    EXPECT_EQ(call(glue, "append", fmt::format(R"({{"rid":{},"items":[{}]}})", good, item)).body,
              "\"a menu bar holds only submenus: `loose` is a MenuItem\"");
    EXPECT_TRUE(call(glue, "append", fmt::format(R"({{"rid":{},"items":[{}]}})", tools, item)).ok);
    // The installed bar still holds one submenu, and that submenu now holds the one appended item.
    ASSERT_EQ(glue.main().menu->submenus.size(), 1u);
    EXPECT_EQ(glue.main().menu->submenus[0].items.size(), 1u);
    // The default menu built by the page can be installed back.
    const auto standard = rid_of(call(glue, "create_default", "{}"));
    EXPECT_TRUE(call(glue, "set_as_app_menu", fmt::format(R"({{"rid":{}}})", standard)).ok);
    EXPECT_EQ(glue.main().menu->submenus.size(), 6u);
}

TEST(GlueMenus, DeepOrHugeMenusAreRefusedNotDrawn) {
    Glue glue;
    glue.start();
    // A chain of submenus below a menu bar, built from the top down: each
    // append adds an empty submenu, so no single append sees the depth.
    const auto top = rid_of(call(glue, "new", R"({"kind":"Submenu","id":"s0"})"));
    const auto bar =
        rid_of(call(glue, "new", fmt::format(R"({{"kind":"Menu","items":[{}]}})", top)));
    std::string parent = top;
    // This builds s1 to s39 below s0, so the bar sits above a chain of 40 submenus, which is
    // deeper than the 32-level limit.
    for (int i = 1; i < 40; ++i) {
        const auto child =
            rid_of(call(glue, "new", fmt::format(R"({{"kind":"Submenu","id":"s{}"}})", i)));
        ASSERT_TRUE(
            call(glue, "append", fmt::format(R"({{"rid":{},"items":[{}]}})", parent, child)).ok);
        parent = child;
    }
    // The depth is caught only at install time and the bar is refused, so the window keeps no
    // menu.
    EXPECT_EQ(call(glue, "set_as_app_menu", fmt::format(R"({{"rid":{}}})", bar)).body,
              "\"menu is nested deeper than 32 levels\"");
    EXPECT_FALSE(glue.main().menu);
    // The deep chain cannot be searched for loops, so it goes into no other menu.
    const auto other = rid_of(call(glue, "new", R"({"kind":"Submenu"})"));
    // Appending the deep chain anywhere fails with the same depth error, even into an empty
    // submenu.
    EXPECT_EQ(call(glue, "append", fmt::format(R"({{"rid":{},"items":[{}]}})", other, top)).body,
              "\"menu is nested deeper than 32 levels\"");

    // A submenu holding the same submenu twice, 20 levels down: a million
    // drawn items from twenty handles.
    auto wide = rid_of(call(glue, "new", R"({"kind":"MenuItem"})"));
    // Each level holds the previous handle twice. After 20 levels the single MenuItem is reached
    // by 2^20 = 1,048,576 paths, far above the 10000-item limit checked at popup.
    for (int i = 0; i < 20; ++i) {
        const auto made =
            call(glue, "new", fmt::format(R"({{"kind":"Submenu","items":[{},{}]}})", wide, wide));
        ASSERT_TRUE(made.ok) << made.body;
        wide = rid_of(made);
    }
    // The popup is refused with the item-count error before anything is drawn, and 444 confirms
    // that no popup was recorded.
    EXPECT_EQ(call(glue, "popup", fmt::format(R"({{"rid":{}}})", wide)).body,
              "\"menu would show more than 10000 items\"");
    EXPECT_TRUE(glue.main().popups.empty());
}

TEST(GlueMenus, APopupOpensInTheWindowAndReportsToThePage) {
    Glue glue;
    glue.start();
    ASSERT_TRUE(
        call(glue, "plugin:event|listen", R"({"event":"kavra://menu-event","handler":3})").ok);
    const auto item =
        rid_of(call(glue, "new", R"({"kind":"MenuItem","id":"ctx","text":"Inspect"})"));
    const auto menu =
        rid_of(call(glue, "new", fmt::format(R"({{"kind":"Menu","items":[{}]}})", item)));
    // A negative x is accepted and passed on unchanged, as the checks on popup.at that follow
    // show.
    EXPECT_EQ(
        call(glue, "popup", fmt::format(R"({{"rid":{},"position":{{"x":-5,"y":40}}}})", menu)).body,
        "null");
    ASSERT_EQ(glue.main().popups.size(), 1u);
    const auto& popup = glue.main().popups[0];
    ASSERT_TRUE(popup.at);
    EXPECT_EQ(popup.at->x, -5);
    EXPECT_EQ(popup.at->y, 40);
    ASSERT_EQ(popup.menu.items.size(), 1u);
    glue.main().scripts.clear();
    // A popup item reports through the popup's own on_activate rather than the window's on_menu,
    // and after a drain it produces the same kind of script.
    popup.on_activate(popup.menu.items[0]);
    glue.backend.drain();
    EXPECT_TRUE(any_script_contains(glue.main(), R"({"id":"ctx"})"));
    // Naming a window label that does not exist fails with "window not found", and no popup is
    // opened.
    EXPECT_EQ(call(glue, "popup", fmt::format(R"({{"rid":{},"label":"nowhere"}})", menu)).body,
              "\"window not found\"");
}

// Random calls with random handles, in a fixed order: each is answered once,
// as success or failure, and the shell stays whole.
TEST(GlueMenus, RandomCallsAreEachAnsweredOnce) {
    Glue glue;
    glue.start();
    // The fixed seed makes every run issue the same 3000 calls, so any failure can be reproduced.
    std::mt19937 random(20261217);
    const std::vector<std::string> kinds = {"Menu", "Submenu", "MenuItem", "Check", "Icon"};
    // any(n) gives a value from 0 to n-1 by taking the generator's output modulo n.
    const auto any = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    // Handles are drawn from 0 to 29, so some name live menus or items and others are closed,
    // never issued, or belong to another kind of resource.
    const auto rid = [&] { return any(30); };
    int succeeded = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string_view command;
        std::string body;
        // Twelve branches, with cases 0 and 1 both making "new". Creation therefore comes up about
        // one call in six, which keeps live handles available for the other commands.
        switch (any(12)) {
            case 0:
            case 1:
                command = "new";
                // Ids repeat as n0 to n6, so several items share an id and "get" meets duplicates.
                body = fmt::format(R"({{"kind":"{}","id":"n{}","text":"t{}"}})",
                                   kinds[any(kinds.size())], i % 7, i);
                break;
            case 2:
                command = any(2) ? "append" : "prepend";
                body = fmt::format(R"({{"rid":{},"items":[{},{}]}})", rid(), rid(), rid());
                break;
            case 3:
                command = "insert";
                body =
                    fmt::format(R"({{"rid":{},"items":[{}],"position":{}}})", rid(), rid(), any(4));
                break;
            case 4:
                command = "remove";
                body = fmt::format(R"({{"rid":{},"item":{}}})", rid(), rid());
                break;
            case 5:
                command = "remove_at";
                body = fmt::format(R"({{"rid":{},"position":{}}})", rid(), any(3));
                break;
            case 6:
                command = "plugin:resources|close";
                body = fmt::format(R"({{"rid":{}}})", rid());
                break;
            case 7:
                command = any(2) ? "set_as_app_menu" : "set_as_window_menu";
                body = fmt::format(R"({{"rid":{}}})", rid());
                break;
            case 8:
                command = "popup";
                body = fmt::format(R"({{"rid":{}}})", rid());
                break;
            case 9:
                command = any(2) ? "set_text" : "set_checked";
                // The body carries both "text" and "checked", so whichever of the two commands is
                // chosen finds its argument.
                body = fmt::format(R"({{"rid":{},"text":"x","checked":true}})", rid());
                break;
            case 10:
                command = any(2) ? "items" : "get";
                body = fmt::format(R"({{"rid":{},"id":"n{}"}})", rid(), any(7));
                break;
            default:
                command = "set_enabled";
                // About half of the calls send 0 instead of a boolean, so set_enabled also sees a
                // type error.
                body = fmt::format(R"({{"rid":{},"enabled":{}}})", rid(), any(2) ? "true" : "0");
                break;
        }
        const Answered answered = call(glue, command, body);
        // Every call must be answered. ASSERT stops the loop at the first call without an answer,
        // and the message shows that call.
        ASSERT_NE(answered.body, "<no answer>") << command << " " << body;
        succeeded += answered.ok ? 1 : 0;
        // The bar, its first submenu and that submenu's first item are all checked before
        // indexing, because random removals and closes can leave any of them missing or empty.
        if (glue.main().on_menu && glue.main().menu && !glue.main().menu->submenus.empty() &&
            !glue.main().menu->submenus[0].items.empty()) {
            // Now and then the user chooses the first item of the bar.
            if (any(10) == 0) {
                const auto& first = glue.main().menu->submenus[0].items[0];
                // Only a custom leaf item is activated. Nested submenus and standard items are
                // skipped.
                if (first.custom && !first.is_submenu) glue.main().on_menu(first);
            }
        }
    }
    // A final drain runs the work still queued from the last calls and clicks.
    glue.backend.drain();
    // Enough calls found live handles to build and change menus.
    EXPECT_GT(succeeded, 500);
}

// A resource of another type, here an int, is refused by the menu commands with an error naming
// its id.
TEST(GlueMenus, AnotherResourceIsNoMenu) {
    Glue glue;
    glue.start();
    // The resource is added straight to the "main" window's table, and the id it gets back is then
    // used as a menu handle.
    const auto rid = glue.shell.resources("main").add(std::make_shared<int>(7));
    EXPECT_EQ(call(glue, "items", fmt::format(R"({{"rid":{}}})", rid)).body,
              fmt::format("\"resource id {} is not a menu or menu item\"", rid));
}

}  // namespace
}  // namespace larkspan::fake
