// ".sure": one thread the user registered, typed. Its tracked-thread record names it.
#pragma once
#include <cstdint>
#include <string>

#include "store/records.h"
#include "store/typed_record.h"

namespace pio {

class RegistrationRecord : public TypedRecord<RegistrationRecord, registration_record::kSize> {
 public:
  std::uint16_t version = 0;
  std::string thread_url;
  std::string dat_url;
  std::string title;
  std::string cache_file;  // the ".cch" record of the thread

  template <typename Record, typename Visit>
  static void VisitFields(Record& r, const Visit& visit) {
    visit(r.version, registration_record::version);
    visit(r.thread_url, registration_record::thread_url);
    visit(r.dat_url, registration_record::dat_url);
    visit(r.title, registration_record::title);
    visit(r.cache_file, registration_record::cache_file);
  }
};

}  // namespace pio
