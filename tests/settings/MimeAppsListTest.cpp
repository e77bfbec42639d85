/*
 * Tests a key file editor that must not disturb what it does not change, and the building of
 * desktop entries in the same format. Parse either takes a text whole or refuses it, lookups work
 * by group and key, and Text gives the bytes back. The edit tests run a full circle: set a line,
 * parse the written text again, undo the edit and compare with the start. The desktop entry tests
 * feed the generated text to the same parser, so both sides must agree on the format.
 */
#include "settings/MimeAppsList.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace orv {
namespace {

using ::testing::ElementsAre;

TEST(MimeAppsListTest, WhatCountsAsAKeyFile) {
  struct Case {
    const char* text;
    bool valid;
  };
  // A line must be blank, a comment, a group header or a key with an equals sign, and a key needs
  // a group above it. An empty key is refused, an empty value as in "x/y=" is not.
  const std::vector<Case> cases = {
      {"", true},
      {"# only a comment\n\n", true},
      {"[Default Applications]\r\nvideo/mpeg = a.desktop;\r\n", true},
      {"[Added Associations]\nx/y=\n  \t\n# c\n[Other]\nk=v", true},
      {"video/mpeg=a.desktop;\n[Default Applications]\n", false},  // a key before any group
      {"[Default Applications]\nno equals sign\n", false},
      {"[Default Applications\nx/y=a;\n", false},
      {"[Default Applications]\n=a.desktop;\n", false},  // no key
      {"[Other]\nk=v\n[Default Applications]\r", true},  // a carriage return ends the file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<MimeAppsList> list = MimeAppsList::Parse(c.text);
    EXPECT_EQ(list.has_value(), c.valid);
    if (list) {
      // Line ends, blanks and comments must all survive parsing, since a later write puts out the
      // whole text.
      EXPECT_EQ(list->Text(), c.text);
    }
  }
}

TEST(MimeAppsListTest, EntriesOfAType) {
  // "video/mpeg-x" comes first to show that a key is matched whole and not by its beginning. The
  // second "video/mpeg" line shows that the first of two equal keys counts.
  const std::optional<MimeAppsList> list = MimeAppsList::Parse(
      "[Added Associations]\nvideo/mpeg=added.desktop;\n"
      "[Default Applications]\n"
      "video/mpeg-x=wrong.desktop\n"
      "video/mpeg =  first.desktop ; ;second.desktop\n"
      "video/mpeg=duplicate.desktop;\n"
      "[Default Applications]\nvideo/ogg=later-group.desktop;\n");
  ASSERT_TRUE(list);
  // The value is split at semicolons, blanks are trimmed and empty parts dropped, so
  // "first.desktop ; ;second.desktop" yields two names.
  EXPECT_THAT(list->Entries(kDefaultApplications, "video/mpeg"),
              ElementsAre("first.desktop", "second.desktop"));
  EXPECT_THAT(list->Entries(kAddedAssociations, "video/mpeg"), ElementsAre("added.desktop"));
  // The line comes back as written, blanks included, which lets an edit be undone exactly.
  EXPECT_EQ(list->Line(kDefaultApplications, "video/mpeg"),
            "video/mpeg =  first.desktop ; ;second.desktop");
  // A group that is not in the text gives an empty list, not an error.
  EXPECT_TRUE(list->Entries(kRemovedAssociations, "video/mpeg").empty());
  EXPECT_TRUE(list->Entries(kDefaultApplications, "VIDEO/MPEG").empty());
}

// Each edit changes one line and keeps every other byte; undoing it gives the text back.
TEST(MimeAppsListTest, EditsKeepEveryOtherByte) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;  // with "video/mpeg=orvane.desktop;" set
  };
  // An added line takes over the line end the file uses. If the last line had none, the new last
  // line has none either: "x/y=a;" gains a line feed and the added line ends the file bare. A
  // closing carriage return likewise moves behind the added line.
  const std::vector<Case> cases = {
      {"empty file", "", "[Default Applications]\nvideo/mpeg=orvane.desktop;\n"},
      {"replaced line keeps its line end",
       "# mine\r\n[Default Applications]\r\nvideo/mpeg=old.desktop;\r\naudio/ogg=a;\r\n",
       "# mine\r\n[Default Applications]\r\nvideo/mpeg=orvane.desktop;\r\naudio/ogg=a;\r\n"},
      {"added after the group's last key, before the blank line and comment",
       "[Default Applications]\nx/y=a;\n\n# next\n[Added Associations]\nx/y=b;\n",
       "[Default Applications]\nx/y=a;\nvideo/mpeg=orvane.desktop;\n\n# next\n"
       "[Added Associations]\nx/y=b;\n"},
      {"group appended, CR LF taken over", "[Added Associations]\r\nx/y=b;\r\n",
       "[Added Associations]\r\nx/y=b;\r\n[Default Applications]\r\n"
       "video/mpeg=orvane.desktop;\r\n"},
      {"last line without a line end", "[Default Applications]\nx/y=a;",
       "[Default Applications]\nx/y=a;\nvideo/mpeg=orvane.desktop;"},
      {"group appended after a last line without a line end", "[Other]\nk=v",
       "[Other]\nk=v\n[Default Applications]\nvideo/mpeg=orvane.desktop;"},
      // The last line is a group header that a carriage return ends; the new line goes into
      // that group, not after a line that only reads as a header once a line feed follows.
      {"header ended by a carriage return at the end of the file",
       "[Other]\nk=v\n[Default Applications]\r",
       "[Other]\nk=v\n[Default Applications]\nvideo/mpeg=orvane.desktop;\r"},
      {"a last line that reads as a header", "[Default Applications]\nx/y=a;\n[G=]\r",
       "[Default Applications]\nx/y=a;\nvideo/mpeg=orvane.desktop;\n[G=]\r"},
      {"a last line that reads as a header once a line feed follows",
       "[Default Applications]\n[G=]\r\r",
       "[Default Applications]\n[G=]\r\r\nvideo/mpeg=orvane.desktop;\r"},
      {"a file of lone carriage returns", "[Default Applications]\r",
       "[Default Applications]\nvideo/mpeg=orvane.desktop;\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<MimeAppsList> list = MimeAppsList::Parse(c.before);
    ASSERT_TRUE(list);
    // Group and old line must be read before the edit, which changes both; they decide below how
    // it is undone.
    const bool had_group = list->HasGroup(kDefaultApplications);
    const std::optional<std::string> old_line = list->Line(kDefaultApplications, "video/mpeg");
    // The result tells whether the group had to be added, which a caller needs in order to take it
    // away again later.
    EXPECT_EQ(list->SetLine(kDefaultApplications, "video/mpeg", "video/mpeg=orvane.desktop;"),
              !had_group);
    EXPECT_EQ(list->Text(), c.after);
    // Parsed anew from the text, so the line is found where a later reader of the file would look,
    // not just in the edited object.
    const std::optional<MimeAppsList> written = MimeAppsList::Parse(list->Text());
    ASSERT_TRUE(written);
    EXPECT_EQ(written->Line(kDefaultApplications, "video/mpeg"), "video/mpeg=orvane.desktop;");
    if (old_line) {
      list->SetLine(kDefaultApplications, "video/mpeg", *old_line);
    } else {
      // The line goes first, because a group that still holds it is not empty and would be kept.
      // The group goes only if the edit had added it.
      EXPECT_TRUE(list->RemoveLine(kDefaultApplications, "video/mpeg"));
      if (!had_group) list->RemoveEmptyGroup(kDefaultApplications);
    }
    EXPECT_EQ(list->Text(), c.before);
  }
}

TEST(MimeAppsListTest, OnlyAnEmptyGroupIsRemoved) {
  std::optional<MimeAppsList> list =
      MimeAppsList::Parse("[Default Applications]\n# kept\n[Other]\n");
  ASSERT_TRUE(list);
  // Nothing to remove is reported as false and leaves the text alone.
  EXPECT_FALSE(list->RemoveLine(kDefaultApplications, "x/y"));
  // A comment counts as content, so the group stays although it has no keys.
  EXPECT_FALSE(list->GroupIsEmpty(kDefaultApplications));
  list->RemoveEmptyGroup(kDefaultApplications);
  EXPECT_EQ(list->Text(), "[Default Applications]\n# kept\n[Other]\n");
  EXPECT_TRUE(list->GroupIsEmpty("Other"));
  list->RemoveEmptyGroup("Other");
  EXPECT_EQ(list->Text(), "[Default Applications]\n# kept\n");
}

TEST(DesktopEntryTest, ExecProgramIsQuotedAndEscaped) {
  struct Case {
    const char* path;
    const char* exec;  // as it stands in the file
  };
  // Two layers of escaping meet here. Inside the quotes a backslash goes before a quote, backtick,
  // dollar sign or backslash; then the file format doubles every backslash. So one backslash in
  // the path becomes two, then four in the file, which are eight in the literal. A percent sign is
  // doubled but needs no quotes by itself, and a tab or line feed becomes \t or \n in the second
  // layer only.
  const std::vector<Case> cases = {
      {"/usr/bin/orv", "/usr/bin/orv"},
      {"/opt/my player/orv", "\"/opt/my player/orv\""},
      {"/opt/it's/orv", "\"/opt/it's/orv\""},
      {"/opt/say \"hi\"/orv", "\"/opt/say \\\\\"hi\\\\\"/orv\""},
      {"/opt/back\\slash/orv", "\"/opt/back\\\\\\\\slash/orv\""},
      {"/opt/$HOME/orv", "\"/opt/\\\\$HOME/orv\""},
      {"/opt/`date`/orv", "\"/opt/\\\\`date\\\\`/orv\""},
      {"/opt/100%/orv", "/opt/100%%/orv"},
      {"/opt/50% off/orv", "\"/opt/50%% off/orv\""},
      {"/opt/a\tb/orv", "\"/opt/a\\tb/orv\""},
      {"/opt/line\nbreak/orv", "\"/opt/line\\nbreak/orv\""},
      {"/opt/a;b&c|d/orv", "\"/opt/a;b&c|d/orv\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DesktopExecProgram(c.path), c.exec);
  }
}

TEST(DesktopEntryTest, TheProgramsEntry) {
  const std::optional<MimeAppsList> entry =
      MimeAppsList::Parse(OrvaneDesktopEntry("/opt/my player/orv", {"video/mpeg", "x/y"}));
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->Line("Desktop Entry", "Type"), "Type=Application");
  EXPECT_EQ(entry->Line("Desktop Entry", "Name"), "Name=Orvane");
  // The field code for the files stands outside the quotes, where a launcher replaces it with the
  // chosen files.
  EXPECT_EQ(entry->Line("Desktop Entry", "Exec"), "Exec=\"/opt/my player/orv\" %F");
  EXPECT_THAT(entry->Entries("Desktop Entry", "MimeType"), ElementsAre("video/mpeg", "x/y"));
}

TEST(DesktopEntryTest, StringValuesUnescape) {
  // \s, \n, \t, \r and a doubled backslash are replaced. An unknown pair such as \q keeps its
  // backslash, and so does a lone one at the end.
  EXPECT_EQ(UnescapeKeyFileString("a\\sb\\\\c\\nd\\te\\rf\\qg\\"), "a b\\c\nd\te\rf\\qg\\");
}

}  // namespace
}  // namespace orv
