#include "export/output_names.h"

namespace palux {

std::string OutputPathFor(const std::string& currentFile, const std::string& extension) {
    const std::size_t lastSeparator = currentFile.find_last_of("/\\");
    const std::size_t nameStart = lastSeparator == std::string::npos ? 0 : lastSeparator + 1;
    // A leading "." belongs to the name (".hidden.kss" gives ".hidden").
    const std::size_t dot = currentFile.find('.', nameStart + 1);
    if (nameStart >= currentFile.size() || dot == std::string::npos) return currentFile + extension;
    return currentFile.substr(0, dot) + extension;
}

}  // namespace palux
