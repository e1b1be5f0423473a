// The edit rectangle: tables of edits and cursor moves over lines (text,
// cursor and index after each script), password display, and sideways
// scrolling in steps of the width of "_" with a real font.
#include "UiTestSupport.h"

#include "resources/FontEntry.h"
#include "resources/FontList.h"
#include "ui/views/GfEditRect.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Each byte becomes one wide character through the iterator range, with no decoding, so the
// scripts and texts in the tables have to stay plain ASCII. A newline passes through as it is.
GfWideString wide(const std::string& text)
{
    return GfWideString(text.begin(), text.end());
}

// The reverse of wide(), except that a newline comes out as '|', so that an expected text of
// several lines fits into one table string. The cast keeps one byte of each character, which is
// enough for the ASCII used here.
std::string narrow(const GfWideString& text)
{
    std::string out;
    for (wchar_t c : text)
        out.push_back(c == L'\n' ? '|' : static_cast<char>(c));
    return out;
}

// One edit per word: "end", "home", "left", "right", "up", "down", "bs",
// "del", "clear", "ins:<text>" ('|' a newline), "ow:<c>", "at:<column>,<line>".
bool run(GfEditRect& rect, const std::string& script)
{
    // The stream splits at white space, so a text after "ins:" cannot contain a blank. An empty
    // script runs no edit at all and leaves the rectangle as setText left it.
    std::istringstream words(script);
    std::string word;
    // Holds the answer of the last "ow:" word and stays true when the script has none. A word that
    // matches no branch is passed over silently, so a misspelt edit shows up only as a wrong text
    // or cursor.
    bool answer = true;
    while (words >> word) {
        if (word == "end")
            rect.cursorEnd();
        else if (word == "home")
            rect.cursorHome();
        else if (word == "left")
            rect.moveCursor(-1, 0);
        else if (word == "right")
            rect.moveCursor(1, 0);
        else if (word == "up")
            rect.moveCursor(0, -1);
        else if (word == "down")
            rect.moveCursor(0, 1);
        else if (word == "bs")
            rect.backspace();
        else if (word == "del")
            rect.deleteChar();
        else if (word == "clear")
            rect.clear();
        else if (word.rfind("ins:", 0) == 0) {
            // The four characters of "ins:" are cut off. Each '|' is turned into a newline before
            // the insert, so "ins:|" inserts a single line break.
            std::string text = word.substr(4);
            for (char& c : text)
                if (c == '|')
                    c = '\n';
            rect.insert(wide(text));
        } else if (word.rfind("ow:", 0) == 0)
            answer = rect.overwrite(wide(word.substr(3)));
        else if (word.rfind("at:", 0) == 0) {
            int column = 0;
            int line = 0;
            // Reading starts after the three characters of "at:". Both numbers may be negative or
            // beyond the text, as the clamping rows need, and a number that cannot be read stays
            // 0.
            std::sscanf(word.c_str() + 3, "%d,%d", &column, &line);
            rect.setCursor(column, line);
        }
    }
    return answer;
}

struct EditRow {
    const char* name;
    const char* start; // '|' a newline
    const char* script;
    const char* text;
    int column;
    int line;
    uint32_t index;
};

class EditRectMoves : public uitest::UiTest, public ::testing::WithParamInterface<EditRow> { };

// Runs one row: the start text goes in through setText, which leaves the cursor at its end, so
// every script begins there unless it moves first. Text, column, line and index are compared
// separately because an edit can get one right and another wrong.
TEST_P(EditRectMoves, LeaveTextAndCursor)
{
    const EditRow& row = GetParam();
    // Declared before the rectangle that gets its pointer, so it is destroyed after it.
    auto model = makeButton(nullptr, 0, 0, 100, 30);
    GfEditRect rect(model.get());
    std::string start = row.start;
    for (char& c : start)
        if (c == '|')
            c = '\n';
    rect.setText(wide(start));
    run(rect, row.script);
    EXPECT_EQ(narrow(rect.getText()), row.text);
    EXPECT_EQ(rect.getColumn(), row.column);
    EXPECT_EQ(rect.getLine(), row.line);
    EXPECT_EQ(rect.getIndex(), row.index);
}

INSTANTIATE_TEST_SUITE_P(Scripts, EditRectMoves,
    ::testing::Values(EditRow { "SetTextPutsTheCursorAtTheEnd", "ab|cde", "", "ab|cde", 3, 1, 6 },
        EditRow { "AnEmptyTextHasOneLine", "", "end home home", "", 0, 0, 0 },
        EditRow { "HomeTwiceGoesToTheFirstLine", "ab|cd", "home home", "ab|cd", 0, 0, 0 },
        EditRow { "EndGoesToTheEndOfTheLine", "abc|d", "at:0,0 end", "abc|d", 3, 0, 3 },
        EditRow { "MovesAreClampedToTheLine", "abc|d", "at:9,0", "abc|d", 3, 0, 3 },
        EditRow { "UpKeepsTheColumnWithinTheShorterLine", "a|bcd", "up", "a|bcd", 1, 0, 1 },
        EditRow { "DownFromTheLastLineGoesBelowIt", "ab|cd", "down", "ab|cd", 0, 2, 5 },
        EditRow { "TypingBelowTheLastLineStartsANewOne", "ab", "down ins:x", "ab|x", 1, 1, 4 },
        EditRow { "NegativeMovesStopAtZero", "ab", "at:-3,-2", "ab", 0, 0, 0 },
        EditRow { "InsertInTheMiddle", "ad", "left ins:bc", "abcd", 3, 0, 3 },
        EditRow { "InsertANewlineSplitsTheLine", "abcd", "at:2,0 ins:|", "ab|cd", 0, 1, 3 },
        EditRow { "BackspaceRemovesTheCharacterBefore", "abc", "left bs", "ac", 1, 0, 1 },
        EditRow { "BackspaceAtColumn0JoinsTheLines", "ab|cd|ef", "at:0,2 bs", "ab|cdef", 2, 1, 5 },
        EditRow { "BackspaceAtTheStartDoesNothing", "ab", "home bs", "ab", 0, 0, 0 },
        EditRow { "DeleteRemovesTheCharacterAtTheCursor", "abc", "home del", "bc", 0, 0, 0 },
        EditRow { "DeleteAtTheEndDoesNothing", "abc", "del", "abc", 3, 0, 3 },
        EditRow { "DeleteJoinsAtTheEndOfALine", "ab|cd", "at:2,0 del", "abcd", 2, 0, 2 },
        EditRow { "OverwriteReplacesAndMovesOn", "abc", "home ow:X", "Xbc", 1, 0, 1 },
        EditRow { "OverwriteAtTheEndChangesNothing", "abc", "ow:X", "abc", 3, 0, 3 },
        EditRow { "ClearEmptiesTheText", "ab|cd", "clear", "", 0, 0, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

class EditRectTest : public uitest::UiTest {
protected:
    // Font 41 (DejaVu Sans, 12 points) from the system root's project.
    void installFont()
    {
        // The fonts folder is made inside the test's own system root. copy_file throws when the
        // source font is not installed or the target already exists, which fails the test here and
        // not later at a measurement.
        const std::string fonts = sysroot.path("/opt/qel/user/project/fonts");
        std::filesystem::create_directories(fonts);
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", fonts + "/sans.ttf");
        // The data directory points into the system root only while the entry is realized and is
        // put back straight after, so the order of these calls matters.
        XmlDataPaths::getInstance()->setDataDirectory(GfString(sysroot.path("/opt/qel/user/").c_str()));
        auto* entry = new FontEntry(41, GfString("sans.ttf"), GfString("Sans"), 12, 0, 0);
        entry->realize();
        XmlDataPaths::getInstance()->setDataDirectory(GfString("/opt/qel/user/"));
        FontList::getInstance()->addFont(entry);
    }
};

// Traced: "abcd" with the cursor at 4 moves to 2, "x" makes "abxcd", and two backspaces remove "x"
// and "b", leaving "acd" with the cursor at 1. The overwrite then replaces "c". The display is
// compared after each stage because it must keep one star per character of the text.
TEST_F(EditRectTest, APasswordShowsOnlyItsCharacterAndDropsNewlines)
{
    auto model = makeButton(nullptr, 0, 0, 100, 30);
    GfEditRect rect(model.get());
    // Set before the text, so that setText already runs in password mode and drops the newline.
    rect.setPasswordChar('*');
    rect.setText(wide("ab\ncd"));
    EXPECT_EQ(narrow(rect.getText()), "abcd");
    EXPECT_EQ(narrow(rect.getDisplay()), "****");
    rect.moveCursor(-2, 0);
    rect.insert(wide("x"));
    rect.backspace();
    rect.backspace();
    EXPECT_EQ(narrow(rect.getText()), "acd");
    EXPECT_EQ(narrow(rect.getDisplay()), "***");
    EXPECT_TRUE(rect.overwrite(wide("z")));
    EXPECT_EQ(narrow(rect.getText()), "azd");
    EXPECT_EQ(narrow(rect.getDisplay()), "***");
}

TEST_F(EditRectTest, ALongLineScrollsSidewaysInStepsOfTheUnderscore)
{
    // The font has to be in the list before the button's state names it by its number and the
    // rectangle is built on that button.
    installFont();
    auto model = makeButton(nullptr, 0, 0, 60, 30);
    model->getState(0)->setFont(41);
    GfEditRect rect(model.get());
    rect.setRect(GfRect { 0, 0, 59, 19 });
    // An assertion and not an expectation, because the remainder below divides by this step.
    ASSERT_GT(rect.getStepX(), 0);
    EXPECT_EQ(rect.getScrollX(), 0);
    rect.insert(wide("abcdefghijklmnopqrstuvwxyz"));
    // Kept in a variable because cursorHome() changes the scroll position afterwards. Twenty-six
    // letters at 12 points are far wider than the 60 pixel area, so some scrolling must have
    // happened.
    const int scrolled = rect.getScrollX();
    EXPECT_GT(scrolled, 0) << "the caret at the end is kept in sight";
    EXPECT_EQ(scrolled % rect.getStepX(), 0);
    rect.cursorHome();
    EXPECT_EQ(rect.getScrollX(), 0) << "back at the start";
    EXPECT_EQ(rect.getScrollY(), 0);
    // A second line below the first scrolls down by one line height.
    rect.setRect(GfRect { 0, 0, 59, rect.getStepY() - 1 });
    rect.cursorEnd();
    rect.insert(wide("\nz"));
    EXPECT_EQ(rect.getScrollY(), rect.getStepY());
}

} // namespace
