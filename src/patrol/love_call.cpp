/*
 * Reads a post by the operator as a command. Once the settings enable it and the poster's name
 * equals the set signature, the mail field must be "sage" and the body must hold the key phrase;
 * then SKIP, SURE with a thread address, and CLOSE are looked for, in that order. ReadLoveCall
 * only parses. Register turns a SURE into a thread registration. ActOnLoveCall logs the find,
 * registers, and logs the answer line for the resulting code.
 */
#include "patrol/love_call.h"

#include <string_view>

#include "boards/register_thread_by_address.h"
#include "net/url_forms.h"
#include "patrol/link_markup.h"
#include "runtime/runtime.h"
#include "runtime/show_port.h"
#include "store/settings.h"

namespace pio {
namespace {

constexpr std::string_view kKeyPhrase = "T Jzkk Yrz.";

const char* AnswerLine(int code) {
  switch (code) {
    case LOVE_CALL_SKIP: return "　スキップ指示ですね。\r\n";
    case LOVE_CALL_SURE: return "　新スレ登録ですね。\r\n";
    case LOVE_CALL_CLOSE: return "----終了----\r\n";
    case LOVE_CALL_NOT_SAGE: return "　申し訳無いですがマスター、sageてないと働けないです。。。\r\n";
    case LOVE_CALL_NO_PHRASE: return "　ピオへのラブコールじゃ無かったのね。\r\n";
    case LOVE_CALL_NO_COMMAND: return "　あの、マスター？　ピオは何をすればいいの？\r\n";
    case LOVE_CALL_BAD_URL: return "　URLが変ですよ。または、既に追跡中かもです。\r\n";
    default: return "";
  }
}

// The address after "SURE" and one separating character: its first character is taken as
// it is, the rest while address characters follow.
std::string SureAddress(std::string_view body, std::size_t sure) {
  std::size_t first = sure + 5;
  if (first >= body.size()) return std::string();
  // Starting one past `first` takes the first character even when it is no address character.
  std::size_t end = first + 1;
  while (end < body.size() && IsAddressChar(static_cast<unsigned char>(body[end]))) ++end;
  return std::string(body.substr(first, end - first));
}

}  // namespace

LoveCall ReadLoveCall(std::string_view mail, std::string_view text) {
  if (mail != "sage") return {LOVE_CALL_NOT_SAGE, {}};
  if (text.find(kKeyPhrase) == std::string_view::npos) return {LOVE_CALL_NO_PHRASE, {}};
  // SKIP is checked before SURE, so a body holding both is a skip.
  if (text.find("SKIP") != std::string_view::npos) return {LOVE_CALL_SKIP, {}};
  std::size_t sure = text.find("SURE");
  if (sure != std::string_view::npos) {
    std::string address = SureAddress(text, sure);
    if (!LooksLikeThreadUrl(address)) return {LOVE_CALL_BAD_URL, {}};
    return {LOVE_CALL_SURE, std::move(address)};
  }
  if (text.find("CLOSE") != std::string_view::npos) return {LOVE_CALL_CLOSE, {}};
  return {LOVE_CALL_NO_COMMAND, {}};
}

namespace {

int Register(const LoveCall& call) {
  // Codes other than SURE pass through unchanged; a SURE whose registration does not return 1
  // becomes the bad-address answer.
  if (call.code != LOVE_CALL_SURE) return call.code;
  return RegisterThreadByAddress(call.address) == 1 ? LOVE_CALL_SURE : LOVE_CALL_BAD_URL;
}

}  // namespace

int ParseLoveCall(const std::string& mail, const std::string& body) { return Register(ReadLoveCall(mail, body)); }

int ActOnLoveCall(const std::string& title, const LoveCall& call) {
  AppendLog("【" + title + "】" + "で、マスターの書き込み見つけました♪\r\n");
  Shown().Attention();
  const int code = Register(call);
  AppendLog(AnswerLine(code));
  return code;
}

int CheckLoveCall(const std::string& title, const std::string& name, const std::string& mail, const std::string& body) {
  const SettingsBlock settings = Settings();
  if (!settings.love_call) return LOVE_CALL_NONE;
  const std::string& signature = settings.love_call_name;
  // An empty signature would let every post with an empty name field command the program.
  if (signature.empty() || name != signature) return LOVE_CALL_NONE;
  return ActOnLoveCall(title, ReadLoveCall(mail, body));
}

}  // namespace pio
