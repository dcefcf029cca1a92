// pio catalogue: the catalogue of Save\ made again on demand, for a user who changed the
// folders by hand or wants its path.
#include <filesystem>
#include <string>
#include <system_error>

#include "archive/catalogue.h"
#include "platform/fs.h"
#include "runtime/runtime.h"
#include "store/data_file.h"
#include "store/text.h"

namespace pio {

int ConsoleCatalogue(std::string& path_text, bool keep_following) {
  CreateDataFolders();
  const std::size_t count = RebuildCatalogue();
  if (!keep_following) StopCatalogue();
  const std::string path = DataPath(FOLDER_SAVE, kCatalogueName);
  if (!platform::FileExists(path)) {
    AppendLog("マスター、保存スレの一覧が書けませんでした。\r\n");
    return 1;
  }
  AppendLog("マスター、保存スレの一覧を作り直しました。全部で" + NumberText(static_cast<int>(count)) + "件です。\r\n");
  std::error_code ec;
  std::filesystem::path native = std::filesystem::absolute(platform::NativePathText(path), ec);
  path_text = ec ? platform::NativePathText(path) : native.string();
  return 0;
}

}  // namespace pio
