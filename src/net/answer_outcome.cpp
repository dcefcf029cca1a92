#include "net/answer_outcome.h"

namespace pio {
namespace {

constexpr AnswerOutcome C = AnswerOutcome::Content, N = AnswerOutcome::NotModified, W = AnswerOutcome::AskWhole,
                        G = AnswerOutcome::Gone, F = AnswerOutcome::Failed;

constexpr int kKinds = 6;

struct Row {
  int first, last;  // the statuses of the row
  AnswerOutcome by_kind[kKinds];
};

// Only 200 (and 206 to a ranged request) is content: a 204 or a 203 is no dat. 404 and 410
// mean the thread left its board; a subject list that is not there is a board that moved,
// which the board table tells, so it is only a failed pass. A linked file given up stays
// given up, except for the answers of a server that is busy now (408, 429, 5xx).
// clang-format off
constexpr Row kTable[] = {
    // status     size check, dat, ranged dat, first-post page, subject list, linked file
    {200, 200, {C, C, C, C, C, C}},
    {206, 206, {F, F, C, F, F, G}},
    {304, 304, {F, F, F, F, N, G}},
    {404, 404, {G, G, G, G, F, G}},
    {408, 408, {F, F, F, F, F, F}},
    {410, 410, {G, G, G, G, F, G}},
    {416, 416, {F, F, W, F, F, G}},
    {429, 429, {F, F, F, F, F, F}},
    {500, 599, {F, F, F, F, F, F}},
};
// clang-format on
// Any other status, from a 1xx to a 403.
constexpr AnswerOutcome kOther[kKinds] = {F, F, F, F, F, G};

static_assert(static_cast<int>(RequestKind::LinkedFile) + 1 == kKinds);

}  // namespace

AnswerOutcome OutcomeOf(RequestKind kind, int status) {
  const int k = static_cast<int>(kind);
  for (const Row& row : kTable)
    if (status >= row.first && status <= row.last) return row.by_kind[k];
  return kOther[k];
}

const char* OutcomeName(AnswerOutcome outcome) {
  switch (outcome) {
    case AnswerOutcome::Content: return "content";
    case AnswerOutcome::NotModified: return "not modified";
    case AnswerOutcome::AskWhole: return "ask whole";
    case AnswerOutcome::Gone: return "gone";
    case AnswerOutcome::Failed: return "failed";
  }
  return "?";
}

}  // namespace pio
