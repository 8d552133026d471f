/*
 * Passes message boxes to the Ui in St().ui, or, when none is set, to a NullUi that gives the
 * caller's chosen answer.
 */
#include "core/message_box.h"

#include "core/language.h"
#include "core/state.h"

namespace zvl {

Ui& UserUi(int unanswered) {
  if (St().ui) return *St().ui;
  static NullUi nobody;
  // One shared object, so each call changes the answer behind references returned earlier.
  nobody = NullUi(unanswered);
  return nobody;
}

int MsgBox(const std::string& text, int style, const std::string& title, int unanswered) {
  return UserUi(unanswered).MsgBox(text, style, title);
}

void ErrorBox(const std::string& description) {
  MsgBox(Lang(LangId::UnexpectedError) + "\r" + description, mb::OKOnly | mb::Critical,
         Lang(LangId::Error));
}

}  // namespace zvl
