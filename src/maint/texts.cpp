/*
 * Builds the two fixed texts the maintenance features show: the farewell letter left when the
 * program replaces itself, and the profile text. ProfileText joins its sections in a fixed order.
 * Section makes each one from a framed heading, the body, and an extra CR LF. Heading sizes its
 * frame from the title's byte count, counting each full-width character as two bytes and two
 * columns.
 */
#include "maint/texts.h"

#include <cstddef>

namespace pio {
namespace {

// A section title framed in box-drawing characters. Shift_JIS bytes equal display columns,
// so the frame is as wide as the title plus a full-width space on each side.
std::string Heading(const std::string& title) {
  // An odd byte count gets a half-width space so that inner is even and splits into whole two-byte
  // bars; e.g. an 8-byte title gives 2+8+2 = 12 bytes, and a 7-byte title gives 2+7+1+2 = 12.
  std::string inner = "　" + title + (title.size() % 2 ? " " : "") + "　";
  std::string bar;
  // Each bar character is full-width, so inner.size()/2 of them span the same columns as inner
  // between the corners; 12 bytes give six bars.
  for (std::size_t i = 0; i < inner.size() / 2; ++i) bar += "━";
  return "┏" + bar + "┓\r\n┃" + inner + "┃\r\n┗" + bar + "┛\r\n";
}

// The trailing CR LF leaves a blank line before the next heading, because every body passed here
// already ends with its own CR LF.
std::string Section(const std::string& title, const std::string& body) { return Heading(title) + body + "\r\n"; }

}  // namespace

std::string FarewellLetterText() {
  // A fixed text with nothing filled in; OfferUpdate shows it just before it starts the downloaded
  // executable.
  return "マスターへ\r\n"
         "\r\n"
         "いままでピオをつかってくれて、ほんとうにありがとう。\r\n"
         "ピオのおしごとは、きょうでおしまいなの。でも、さみしくないよ。\r\n"
         "これからは、ピオの妹がマスターのおてつだいをするからね。\r\n"
         "妹はピオよりちょっとだけかしこくて、とってもいい子だから、なかよくしてあげてね。\r\n"
         "\r\n"
         "それとね、ピオがはいってた古いアーカイブは、すてないでとっておいてほしいな。\r\n"
         "もし妹がうまくうごけなかったら、またピオをよんでね。すぐにかけつけるから。\r\n"
         "\r\n"
         "ばいばい、マスター。だいすきだよ。\r\n"
         "\r\n"
         "ピオより\r\n";
}

// FinishSelfUpdateAs also writes this text to the profile file on the second start of a
// self-update.
std::string ProfileText() {
  std::string t;
  t += Section("はじめに", "　はじめまして。MOSSKAPERの作者です。スレに張り付いていられない人のために作りました。\r\n");
  t += Section("お知らせ", "　バージョン16で、スレ登録時に登録ボタンが無視される不具合を解消\r\n");
  t += Section("MOSSKAPERとは？",
               "　マスターの代わりに、スレを巡回したり新しく立ったスレをチェックしてくれるキャラクターです。\r\n"
               "　「ピオ」という名前の16歳の女の子です。\r\n");
  t += Section("使い方",
               "　1.ピオを起動します。\r\n"
               "　2.「板登録」で板のURL、検索ワード、NGワードを登録します。\r\n"
               "　　検索ワードは4つまでで、全部を含むスレを探します(AND検索)。\r\n"
               "　　NGワードを含むタイトルのスレはダウンロードしません。\r\n"
               "　　読みたいスレが決まっているときは「スレ登録」にスレのアドレスを入れます。\r\n"
               "　3.あとは放っておくだけ。Saveフォルダにスレが画像と一緒にHTMLで溜まっていきます。\r\n");
  t += Section(
      "キャラクター紹介",
      "　ピオ(メインスレッド)\r\n"
      "\t全体の管理係。マスターのお願いを聞いて、みんなにお仕事を配ります。\r\n"
      "　長門有希(NagatoYuki)\r\n"
      "\t20近い仕事をこなす何でも屋。ピオが固まらないように裏で頑張っています。\r\n"
      "　田井中律(TainakaRitsu)\r\n"
      "\t板を巡回して、マスター好みのスレを集めてきます。速いけど、たまに変なスレも拾ってきます。\r\n"
      "　泉こなた(IzumiKonata)\r\n"
      "\t集めたスレをHTMLにする係。図体が大きくて動きはのんびり、マイペースなので、たまにお願いを聞き逃します。\r\n"
      "　　※実在のキャラクターとは一切関係がありません。\r\n");
  t += Section("マスターラブコール",
               "　外出先からでも、巡回中のスレに書き込むだけでピオに命令できます。\r\n"
               "　1)設定でコテと酉を登録します。\r\n"
               "　2)巡回中のスレに、そのコテで書き込みます。\r\n"
               "　3)巡回で書き込みを見つけると、ピオが命令を実行します。\r\n"
               "　条件:登録したコテで書き込むこと、メール欄は「sage」、本文に「T Jzkk Yrz.」を含むこと。\r\n"
               "　命令:\r\n"
               "\tSKIP\tそのスレの追跡をやめます。\r\n"
               "\tSURE URL\tURLのスレの追跡を始めます。\r\n"
               "\t\t例)SURE http://hoge.2ch.net/test/read.cgi/software/1234567890/\r\n"
               "\tCLOSE\tピオを終了します。\r\n"
               "　こんな命令が欲しい、というアイデアがあったら教えてください。\r\n");
  t += Section("NGファイル機能",
               "　保存したくない画像をNGフォルダにコピーして、メニューの「NGファイルデータ更新」を実行します。\r\n"
               "　それと同じ画像が貼られても、もうダウンロードしません。\r\n"
               "　少しでも加工された画像はダウンロードされてしまうので、それもNGフォルダに追加してください。\r\n");
  t += Section("その他",
               "　このソフトのコピーは自由です。作られたHTMLも自由に再配布してかまいません。\r\n"
               "　ただし保存された画像の権利は他の人のものなので、扱いには気をつけてください。\r\n"
               "　不具合の報告は大歓迎です。\r\n");
  return t;
}

}  // namespace pio
