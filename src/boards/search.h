// TainakaRitsu's new-thread search: the two steps of one pass (RunSearchPass in
// board_jobs.h runs them under the 60-second rule).
#pragma once
#include <string>

namespace pio {

// Downloads each registered board's subject.txt once into its subject cache
// (Cache\<board name>.sjt). A failed download or an answer without "<>" keeps the old cache.
// A list that failed by its size bound or its deadline is not asked for again for an hour
// (said once); a Last-Modified ahead of the clock by more than a day is not kept as the
// cache's date, so the next pass asks without a condition.
void DownloadSubjects();
// Reads every board record's keywords against its board's subject cache and starts tracking
// each matching thread not yet in the tracked list. Returns the number of new threads.
int SearchNewThreads();

// A subject.txt line (with or without its LF) split into what the search uses; false when
// the line lacks the key, the "<>" separator or the post-count "(" after it.
struct SubjectLine {
  std::string key;
  std::string title;
};
bool ParseSubjectLine(const std::string& line, SubjectLine& out);

}  // namespace pio
