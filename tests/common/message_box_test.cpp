/*
 * Tests ShowMessageBox through the headless platform's record of calls. The engine is reset before
 * and after each test, so the record starts empty. Each test shows one box and reads back the
 * single "MessageBox" call, whose detail string lists owner, flags, caption, text and answer in
 * that order. The box has no owner and carries the system-modal flag. The formatted text is also
 * echoed to stderr. With no answer scripted the call returns IDOK. A text longer than 1023 bytes
 * is cut without splitting a two-byte character.
 */
#include "common/message_box.h"

#include <gtest/gtest.h>

#include <string>

#include "common/sjis.h"
#include "platform/core/backend.h"
#include "platform/core/record.h"
#include "platform/desktop/dialogs.h"
#include "shell/engine_reset.h"

namespace vt {
namespace {

class MessageBoxTest : public testing::Test {
 protected:
  void SetUp() override { ResetEngine(); }
  void TearDown() override { ResetEngine(); }

  // The one box shown: its recorded detail.
  static std::string OnlyBox() {
    // OnlyBox expects exactly one recorded box. It returns an empty string when there is none.
    const auto calls = plat::RecordedCalls();
    EXPECT_EQ(plat::CountRecorded("MessageBox"), 1u);
    for (const auto& call : calls)
      if (call.what == "MessageBox") return call.detail;
    return {};
  }
  static std::string TextOf(const std::string& detail) {
    const size_t at = detail.find(" text=");
    const size_t end = detail.rfind(" answer=");
    // The text lies between " text=" (6 characters) and the last " answer=". rfind keeps the cut
    // right even when the text itself holds " answer=".
    return detail.substr(at + 6, end - at - 6);
  }
};

TEST_F(MessageBoxTest, SystemModalWithoutOwner) {
  testing::internal::CaptureStderr();
  // 9000 and 300 fill the two %d conversions. stderr is captured so the echo can be checked below.
  const int answer = ShowMessageBox(SysText("エラー"), SysText("ＣＧサイズが大きすぎます。X=%d, Y=%d"), 9000, 300);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, plat::IDOK);
  // Flags 4096 is the Win32 system-modal style, and owner 0 means no parent window. The recorded
  // answer 1 is IDOK.
  EXPECT_EQ(OnlyBox(), "owner=0 flags=4096 caption=エラー text=ＣＧサイズが大きすぎます。X=9000, Y=300 answer=1");
  EXPECT_NE(err.find("エラー"), std::string::npos);
  EXPECT_NE(err.find("X=9000, Y=300"), std::string::npos);
}

TEST_F(MessageBoxTest, NoCaptionAndTheScriptedAnswer) {
  plat::ScriptMessageBoxAnswer(plat::IDCANCEL);
  // A null caption is recorded as an empty caption. The scripted IDCANCEL (2) is both returned and
  // recorded.
  EXPECT_EQ(ShowMessageBox(nullptr, "%s", "text"), plat::IDCANCEL);
  EXPECT_EQ(OnlyBox(), "owner=0 flags=4096 caption= text=text answer=2");
}

TEST_F(MessageBoxTest, ALongTextIsCutOnACharacterBoundary) {
  struct Case {
    const char* what;
    std::string text;
    std::string shown;
  };
  const std::string a1022(1022, 'a');
  // At most 1023 bytes are shown. After 1022 'a's, a two-byte character would end at byte 1024, so
  // it is dropped whole. After 1021 'a's it ends at byte 1023 and fits, and is recorded in its
  // converted form.
  const Case cases[] = {
      {"fits exactly", std::string(1023, 'b'), std::string(1023, 'b')},
      {"one byte over", std::string(1024, 'b'), std::string(1023, 'b')},
      {"far over", std::string(5000, 'c'), std::string(1023, 'c')},
      {"a character across the end", a1022 + "\x82\xA0" + "zz", a1022},
      {"a character just before the end", std::string(1021, 'a') + "\x82\xA0" + "zz", std::string(1021, 'a') + "あ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing the record between cases lets OnlyBox see one box per case.
    plat::ResetHeadless();
    testing::internal::CaptureStderr();
    ShowMessageBox("", "%s", c.text.c_str());
    // The captured stderr is thrown away; capturing only keeps the long texts out of the test
    // output.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(TextOf(OnlyBox()), c.shown);
  }
}

}  // namespace
}  // namespace vt
