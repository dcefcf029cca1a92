// Layouts of the record files in Cache\ and of the board list entries of ita.bbs.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "store/fixed_record.h"

namespace pio {

constexpr std::uint16_t kPioVersion = 16;

// One entry of Cache\ita.bbs (102 bytes, no header in the file).
namespace board_list_entry {
constexpr std::size_t kSize = 102;
constexpr Field board_title{0, 51};
constexpr Field board_url{51, 51};
}  // namespace board_list_entry

// ".ita": one registered board, 360 bytes.
namespace board_record {
constexpr std::size_t kSize = 360;
constexpr std::size_t kOldSize = 204;
constexpr std::size_t version = 0;        // u16
constexpr std::size_t carried_value = 4;  // i32
constexpr Field board_url{8, 51};
constexpr Field subject_url{59, 61};
constexpr Field board_title{120, 51};
constexpr Field keywords[4] = {{171, 31}, {202, 31}, {233, 31}, {264, 31}};
constexpr Field ng_words[2] = {{295, 31}, {326, 31}};
constexpr Field old_keyword{171, 33};
}  // namespace board_record

// ".sure": one thread registered by the user, 336 bytes.
namespace registration_record {
constexpr std::size_t kSize = 336;
constexpr std::size_t version = 0;  // u16
constexpr Field thread_url{8, 101};
constexpr Field dat_url{109, 101};
constexpr Field title{210, 101};
constexpr Field cache_file{311, 25};
}  // namespace registration_record

// ".cch": one tracked thread, a 504-byte header followed by body_length bytes of post HTML.
namespace tracked_record {
constexpr std::size_t kHeaderSize = 504;
constexpr std::size_t kOldHeaderSize = 492;
constexpr std::size_t header_size = 0;  // i32
constexpr Field link_file{4, 23};
constexpr Field thread_url{27, 101};
constexpr Field dat_url{128, 104};
constexpr std::size_t last_dat_size = 232;   // i32
constexpr std::size_t last_read_tick = 236;  // u32
constexpr std::size_t id_mode = 240;         // u8
constexpr Field title{241, 101};
constexpr Field board_name{342, 52};
constexpr std::size_t res_count = 394;    // u16
constexpr std::size_t body_length = 396;  // i32
constexpr std::size_t stop_flag = 400;    // u8
constexpr std::size_t origin = 401;       // u8
constexpr Field folder{402, 102};
// `origin` of a thread the user registered (it has a ".sure" record named by `link_file`).
constexpr std::uint8_t kOriginUser = 2;
}  // namespace tracked_record

}  // namespace pio
