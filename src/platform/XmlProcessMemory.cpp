#include "platform/XmlProcessMemory.h"

// Under a sanitizer, libxml2 keeps the sanitizer's allocator.
#if defined(__unix__) && !defined(__SANITIZE_ADDRESS__)
#define VEXO_XML_REGIONS 1
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <libxml/xmlmemory.h>
#include <limits>
#include <sys/mman.h>
#endif

namespace vexo::xml {

#ifdef VEXO_XML_REGIONS
namespace {

// Every block is aligned as malloc aligns, and its size is kept in the bytes just before it,
// for reallocate().
constexpr std::size_t alignment = 16;
constexpr std::size_t headerSize = sizeof(std::size_t);
// Reserved at once, given pages only as they are touched.
constexpr std::size_t regionSize = std::size_t{64} << 20;

struct Region {
    std::uintptr_t next = 0; // where the next block starts
    std::uintptr_t end = 0;
};
// Each thread moves a pointer of its own, so that no allocation waits for a lock.
thread_local Region region;

std::size_t roundUp(std::size_t size, std::size_t multiple) {
    return (size + multiple - 1) / multiple * multiple;
}

bool fits(std::uintptr_t block, std::size_t size) {
    return region.end != 0 && block <= region.end && size <= region.end - block;
}

bool takeNewRegion(std::size_t size) {
    const std::size_t length = std::max(regionSize, roundUp(size + alignment, alignment));
    void* start = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) {
        return false;
    }
    // A document touches every page of its regions: large pages cost far fewer faults.
    ::madvise(start, length, MADV_HUGEPAGE);
    region.next = reinterpret_cast<std::uintptr_t>(start) + alignment;
    region.end = reinterpret_cast<std::uintptr_t>(start) + length;
    return true;
}

std::size_t sizeOf(std::uintptr_t block) {
    std::size_t size = 0;
    std::memcpy(&size, reinterpret_cast<const void*>(block - headerSize), headerSize);
    return size;
}

void setSize(std::uintptr_t block, std::size_t size) {
    std::memcpy(reinterpret_cast<void*>(block - headerSize), &size, headerSize);
}

// Out of memory is a null block, which libxml2 reports as such; so is a size that no region
// could hold, before the arithmetic below overflows.
void* allocate(std::size_t size) {
    if (size > std::numeric_limits<std::size_t>::max() / 2) {
        return nullptr;
    }
    if (!fits(region.next, size) && !takeNewRegion(size)) {
        return nullptr;
    }
    const std::uintptr_t block = region.next;
    setSize(block, size);
    region.next = block + roundUp(size + headerSize, alignment);
    return reinterpret_cast<void*>(block);
}

void* reallocate(void* pointer, std::size_t size) {
    if (pointer == nullptr) {
        return allocate(size);
    }
    const auto block = reinterpret_cast<std::uintptr_t>(pointer);
    const std::size_t old = sizeOf(block);
    if (size <= old) {
        return pointer;
    }
    // The last block of the region grows where it is: a buffer that grows step by step leaves
    // nothing behind.
    if (block + roundUp(old + headerSize, alignment) == region.next && fits(block, size)) {
        setSize(block, size);
        region.next = block + roundUp(size + headerSize, alignment);
        return pointer;
    }
    void* moved = allocate(size);
    if (moved != nullptr) {
        std::memcpy(moved, pointer, old);
    }
    return moved;
}

void keep(void*) {}

char* duplicate(const char* text) {
    const std::size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(allocate(size));
    if (copy != nullptr) {
        std::memcpy(copy, text, size);
    }
    return copy;
}

} // namespace
#endif

void keepXmlMemoryUntilExit() {
#ifdef VEXO_XML_REGIONS
    xmlMemSetup(keep, allocate, reallocate, duplicate);
#endif
}

} // namespace vexo::xml
