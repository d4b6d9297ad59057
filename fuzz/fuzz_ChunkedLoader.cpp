// libFuzzer entry: the bytes of a list file read in tiny pieces and in the loader's own pieces,
// each against libxml2's parse of the whole bytes.
#include "LoaderComparison.h"
#include "platform/XmlParser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    vexo::fuzz::compareWithWholeParse(bytes, vexo::fuzz::tinyPieceSize(bytes));
    vexo::fuzz::compareWithWholeParse(bytes, vexo::xml::defaultPieceSize);
    return 0;
}
