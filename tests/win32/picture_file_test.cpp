// The statistics picture written on Windows: a PNG of the drawing's size
// whose pixels are the drawing's, read back by the system's own decoder.
#include "picture_file.h"

#include <windows.h>

#include <wincodec.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "platform.h"
#include "temp_dir.h"
#include "text.h"
#include "wide_text.h"

namespace {

using contest::win32::SaveDrawingPng;
using contest::win32::Wide;

// Writes a small drawing as a PNG, decodes it again through Windows Imaging Component and compares
// size and sample pixels, then checks the error raised for a missing folder. ReadPng hands its
// result over as a Decoded, whose pixels are four bytes each in blue, green, red, alpha order; At
// swaps them back to red, green, blue. A failed decode leaves the pixel buffer empty, so a test
// must check that before calling At, which does no bounds check.
struct Decoded {
    UINT width = 0, height = 0;
    std::vector<BYTE> bgra;  // top row first
    contest::Rgb At(UINT x, UINT y) const {
        const BYTE* p = &bgra[(y * width + x) * 4];
        return {p[2], p[1], p[0]};
    }
};

// The file as the system's imaging component reads it.
Decoded ReadPng(const std::filesystem::path& file) {
    Decoded d;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IWICImagingFactory* factory = nullptr;
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    IWICFormatConverter* converter = nullptr;
    GUID container{};
    // The && chain stops at the first failure, so later calls never use a null pointer. The
    // container check makes a file in another image format fail even if it decodes well.
    if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IWICImagingFactory, reinterpret_cast<void**>(&factory))) &&
        SUCCEEDED(factory->CreateDecoderFromFilename(file.wstring().c_str(), nullptr, GENERIC_READ,
                                                     WICDecodeMetadataCacheOnDemand, &decoder)) &&
        SUCCEEDED(decoder->GetContainerFormat(&container)) &&
        IsEqualGUID(container, GUID_ContainerFormatPng) &&
        SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(frame->GetSize(&d.width, &d.height)) &&
        SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
        SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA,
                                        WICBitmapDitherTypeNone, nullptr, 0,
                                        WICBitmapPaletteTypeCustom))) {
        d.bgra.resize(static_cast<std::size_t>(d.width) * d.height * 4);
        // A null rectangle copies the whole image. Rows are packed without padding, as At expects:
        // at 120 by 60 the stride is 480 bytes and the buffer 28800.
        if (FAILED(converter->CopyPixels(nullptr, d.width * 4, static_cast<UINT>(d.bgra.size()),
                                         d.bgra.data())))
            d.bgra.clear();
    }
    // Runs after success and failure alike; pointers the chain never reached are still null and
    // skipped. The releases must come before CoUninitialize.
    for (IUnknown* held : std::initializer_list<IUnknown*>{converter, frame, decoder, factory})
        if (held) held->Release();
    CoUninitialize();
    return d;
}

TEST(PictureFile, APngOfTheDrawingsSizeWithItsColours) {
    testing_support::TempDir dir;
    contest::Drawing drawing;
    drawing.width = 120;
    drawing.height = 60;
    const contest::Rgb red{200, 0, 0}, blue{0, 0, 200};
    drawing.shapes.push_back(contest::Shape::Box(0, 0, 60, 60, red, red));
    drawing.shapes.push_back(contest::Shape::Dot(90, 30, 10, blue, blue));
    // A name beyond ASCII, as contest folders may have.
    const std::filesystem::path file = dir.path() / L"Statistik \u00e5.png";
    SaveDrawingPng(contest::TextOfPath(file), drawing);

    const Decoded d = ReadPng(file);
    ASSERT_EQ(d.width, 120u);
    ASSERT_EQ(d.height, 60u);
    ASSERT_FALSE(d.bgra.empty());
    // The first two points lie at the middle of the box and of the dot, away from their edges; the
    // third is outside both shapes.
    EXPECT_EQ(d.At(30, 30), red);
    EXPECT_EQ(d.At(90, 30), blue);
    EXPECT_EQ(d.At(118, 2), (contest::Rgb{255, 255, 255}));  // the page is white
}

TEST(PictureFile, AFolderThatIsNotThereIsToldWithThePath) {
    testing_support::TempDir dir;
    contest::Drawing drawing;
    drawing.width = drawing.height = 10;
    const std::string path = contest::TextOfPath(dir.path() / "missing" / "Statistics.png");
    try {
        SaveDrawingPng(path, drawing);
        // Reached only if nothing was thrown; FAIL then ends the test at once.
        FAIL() << "written into a folder that is not there";
    } catch (const std::runtime_error& e) {
        // Only the start of the message is compared, so the reason after the colon may vary.
        EXPECT_TRUE(
            contest::StartsWith(e.what(), "The picture \"" + path + "\" cannot be written: "))
            << e.what();
    }
    // The failed write must not have created the folder either.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
}

}  // namespace
