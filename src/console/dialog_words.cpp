/*
 * Looks up a dialog's exact text in a fixed table of console words; ToldWords falls back to the
 * text itself, and DeclinedWords falls back to no words.
 */
#include "dialog_words.h"

namespace pio {
namespace {

struct Words {
  const char* dialog;
  const char* declined;  // nullptr: `told` either way
  const char* told;
};

const Words kWords[] = {
    {"そのスレ、既に追跡中 or スキップ指定されてる。強制登録する?",
     "マスター、そのスレは既に追跡中 or スキップ指定されてるよ。登録し直すなら --force を付けてね。",
     "そのスレ、既に追跡中 or スキップ指定されてたけど、登録し直すね。"},
    {"登録できないよ。\r\n\r\nURLが良くない　→　良く\r\nスレタイ取得中　→　数秒待って再クリック！\r\n"
     "既に追跡中　→　Saveフォルダチェック",
     nullptr, "登録できないよ。スレのページからスレタイが取れなかったよ。URLを確かめてね。"},
    {"新バージョンが利用できます。自動バージョンアップを実行しますか?", nullptr, "新バージョンが利用できます。"},
};

}  // namespace

std::string ToldWords(const std::string& text) {
  for (const Words& w : kWords)
    if (text == w.dialog) return w.told;
  return text;
}

// A matching entry whose declined words are null is passed over and the search goes on; a text
// that no entry matches gives nullopt.
std::optional<std::string> DeclinedWords(const std::string& text) {
  for (const Words& w : kWords)
    if (text == w.dialog && w.declined) return std::string(w.declined);
  return std::nullopt;
}

}  // namespace pio
