/*
 * Checks the two ways a message box gets its reply. With no Ui in the program state the reply
 * comes from the call, which may name it in a fourth argument; with the fixture's scripted Ui the
 * scripted answer wins and the box is recorded in asked.
 */
#include <gtest/gtest.h>

#include "core/language.h"
#include "core/message_box.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

// Without a Ui nobody is asked: each caller gets the answer it gave for that case.
TEST(MsgBox, WithoutUiAnswersTheCallersUnansweredReply) {
  test::StateFixture f;
  St().ui = nullptr;
  EXPECT_EQ(MsgBox("t", mb::OKCancel, "x"), mb::Cancel);
  for (int reply : {mb::OK, mb::Yes, mb::No}) EXPECT_EQ(MsgBox("t", mb::YesNo, "x", reply), reply);
  std::string value = "kept";
  EXPECT_FALSE(UserUi().InputBox("p", "t", value));
  EXPECT_EQ(UserUi().ChooseFolder("t", "/"), "");
  ErrorBox("no one sees this");
}

TEST(MsgBox, AsksTheUiAndIgnoresTheUnansweredReply) {
  test::StateFixture f;
  f.ui.msgBoxAnswers = {mb::No};
  EXPECT_EQ(MsgBox("text", mb::YesNo | mb::Question, "title", mb::Yes), mb::No);
  ErrorBox("disk full");
  // ErrorBox goes through the same Ui, so its box is recorded second, with the heading joined to
  // the caller's text by a lone CR.
  ASSERT_EQ(f.ui.asked.size(), 2u);
  EXPECT_EQ(f.ui.asked[0].text, "text");
  EXPECT_EQ(f.ui.asked[0].style, mb::YesNo | mb::Question);
  EXPECT_EQ(f.ui.asked[1].text, Lang(LangId::UnexpectedError) + "\rdisk full");
  EXPECT_EQ(f.ui.asked[1].style, mb::OKOnly | mb::Critical);
  EXPECT_EQ(f.ui.asked[1].title, Lang(LangId::Error));
}

}  // namespace
}  // namespace zvl
