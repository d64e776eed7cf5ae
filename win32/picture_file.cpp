#include "picture_file.h"

#include <windows.h>

#include <wincodec.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "form_window_parts.h"
#include "wide_text.h"

namespace contest::win32 {

namespace {

// Releases a COM object when it goes out of scope.
template <class T>
struct Held {
    T* p = nullptr;
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        if (p) p->Release();
    }
    T* operator->() const { return p; }
    T** out() { return &p; }
};

// COM for this thread while the picture is written, when it was not on yet.
struct ComOnThisThread {
    bool started = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    ~ComOnThisThread() {
        if (started) CoUninitialize();
    }
};

void Check(HRESULT result, const std::string& path) {
    if (SUCCEEDED(result)) return;
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    const std::string text = SystemErrorText(static_cast<unsigned long>(result));
    throw std::runtime_error("The picture \"" + path + "\" cannot be written: " +
                             (text.empty() ? std::string("error ") + code + "." : text));
}

}  // namespace

void SaveDrawingPng(const std::string& path, const Drawing& drawing) {
    const int width = static_cast<int>(std::ceil(drawing.width));
    const int height = static_cast<int>(std::ceil(drawing.height));
    if (width <= 0 || height <= 0)
        throw std::runtime_error("The picture is empty: nothing to save.");

    // The drawing, painted top row first into 24-bit rows of blue, green, red.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HDC dc = CreateCompatibleDC(nullptr);
    const HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dc || !bitmap || !bits) {
        if (bitmap) DeleteObject(bitmap);
        if (dc) DeleteDC(dc);
        throw std::runtime_error("The picture \"" + path +
                                 "\" cannot be written: no memory for its bitmap.");
    }
    const HGDIOBJ old = SelectObject(dc, bitmap);
    PaintDrawing(dc, drawing, width, height);
    GdiFlush();
    const UINT stride = (static_cast<UINT>(width) * 3 + 3) & ~3u;
    std::vector<BYTE> pixels(static_cast<const BYTE*>(bits),
                             static_cast<const BYTE*>(bits) + stride * static_cast<UINT>(height));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);

    ComOnThisThread com;
    Held<IWICImagingFactory> factory;
    Check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                           IID_IWICImagingFactory, reinterpret_cast<void**>(factory.out())),
          path);
    Held<IWICStream> stream;
    Check(factory->CreateStream(stream.out()), path);
    Check(stream->InitializeFromFilename(Wide(path).c_str(), GENERIC_WRITE), path);
    Held<IWICBitmapEncoder> encoder;
    Check(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out()), path);
    Check(encoder->Initialize(stream.p, WICBitmapEncoderNoCache), path);
    Held<IWICBitmapFrameEncode> frame;
    Held<IPropertyBag2> options;
    Check(encoder->CreateNewFrame(frame.out(), options.out()), path);
    Check(frame->Initialize(options.p), path);
    Check(frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height)), path);
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    Check(frame->SetPixelFormat(&format), path);
    if (!IsEqualGUID(format, GUID_WICPixelFormat24bppBGR))
        throw std::runtime_error("The picture \"" + path +
                                 "\" cannot be written: the system's PNG writer does not take "
                                 "24-bit colour.");
    Check(frame->WritePixels(static_cast<UINT>(height), stride, static_cast<UINT>(pixels.size()),
                             pixels.data()),
          path);
    Check(frame->Commit(), path);
    Check(encoder->Commit(), path);
}

}  // namespace contest::win32
