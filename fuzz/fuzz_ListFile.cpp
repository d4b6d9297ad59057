// libFuzzer entry: the bytes of a list file through the whole pipeline.
#include "ListFilePipeline.h"

#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir folder;
    vexo::fuzz::runListFilePipeline(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), folder.path());
    return 0;
}
