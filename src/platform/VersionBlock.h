#pragma once

#include <cstdint>

// The version block every executable of the project carries, laid out like a Windows
// version resource: a header with the UTF-16 key "VS_VERSION_INFO", then the fixed file
// information. The reader finds it by scanning the program file, so it works on any
// executable format.
struct FixedFileInfo
{
    uint32_t signature; // kFixedFileInfoSignature
    uint32_t structVersion;
    uint32_t fileVersionMS; // major << 16 | minor
    uint32_t fileVersionLS; // release << 16 | build
    uint32_t productVersionMS;
    uint32_t productVersionLS;
    uint32_t fileFlagsMask;
    uint32_t fileFlags;
    uint32_t fileOS;
    uint32_t fileType;
    uint32_t fileSubtype;
    uint32_t fileDateMS;
    uint32_t fileDateLS;
};

struct VersionBlock
{
    uint16_t length;      // whole block in bytes
    uint16_t valueLength; // sizeof(FixedFileInfo)
    uint16_t type;        // 0: binary value
    char16_t key[16];     // "VS_VERSION_INFO" and its terminator
    uint16_t padding;     // aligns the value to 32 bits
    FixedFileInfo value;
};

constexpr uint32_t kFixedFileInfoSignature = 0xFEEF04BDu;
constexpr int kVersionKeyOffset = 6;
constexpr int kVersionValueOffset = 40;

static_assert(sizeof(FixedFileInfo) == 52);
static_assert(sizeof(VersionBlock) == kVersionValueOffset + sizeof(FixedFileInfo));
