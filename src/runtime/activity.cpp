/*
 * Keeps the last patrol visit and the last search pass in two file-local records behind one mutex,
 * each stamped with the wall clock when noted; readers get copies.
 */
#include "runtime/activity.h"

#include <mutex>

namespace pio {
namespace {

std::mutex g_mu;
PatrolVisitNote g_visit;
SearchPassNote g_pass;

}  // namespace

void NotePatrolVisit(const std::string& title, const std::string& outcome) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_visit = PatrolVisitNote{std::time(nullptr), title, outcome};
}

void NoteSearchPass(const SearchPassNote& note) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_pass = note;
  // Stamped after the copy, so any `at` the caller filled in is overwritten.
  g_pass.at = std::time(nullptr);
}

PatrolVisitNote LastPatrolVisit() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_visit;
}

SearchPassNote LastSearchPass() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_pass;
}

}  // namespace pio
