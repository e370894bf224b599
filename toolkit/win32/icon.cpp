// The window's icon, drawn from the XPM data the program compiles in.

#include <cstdint>
#include <cstring>
#include <vector>

#include "toolkit/win32/peers.h"
#include "toolkit/xpm.h"

namespace toolkit {

HICON win32::IconFromXpm(const char* const xpm[], int size) {
    const std::vector<std::uint32_t> scaled = Resample(ReadXpm(xpm), size).argb;
    if (scaled.empty()) {
        return nullptr;
    }

    // The colours with their opacity, top row first; the system draws icons of 32-bit
    // pictures by their alpha.
    BITMAPV5HEADER format{};
    format.bV5Size = sizeof format;
    format.bV5Width = size;
    format.bV5Height = -size;
    format.bV5Planes = 1;
    format.bV5BitCount = 32;
    format.bV5Compression = BI_BITFIELDS;
    format.bV5RedMask = 0x00FF0000;
    format.bV5GreenMask = 0x0000FF00;
    format.bV5BlueMask = 0x000000FF;
    format.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(&format),
                                      DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (colour == nullptr) {
        return nullptr;
    }
    std::memcpy(bits, scaled.data(), scaled.size() * sizeof(std::uint32_t));

    // The mask, for whatever draws without alpha: a set bit is a transparent pixel. Its rows
    // are padded to 16 bits.
    const auto n = static_cast<std::size_t>(size);
    const std::size_t stride = (n + 15) / 16 * 2;
    std::vector<std::uint8_t> maskBits(stride * n);
    for (std::size_t y = 0; y < n; ++y) {
        for (std::size_t x = 0; x < n; ++x) {
            if ((scaled[y * n + x] >> 24U) == 0) {
                maskBits[y * stride + x / 8] |= static_cast<std::uint8_t>(0x80U >> (x % 8));
            }
        }
    }
    HBITMAP mask = CreateBitmap(size, size, 1, 1, maskBits.data());

    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmMask = mask;
    info.hbmColor = colour;
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(mask);
    DeleteObject(colour);
    return icon;
}

}  // namespace toolkit
