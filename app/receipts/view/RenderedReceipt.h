#pragma once

#include "app/receipts/ReceiptBuildError.h"

#include <QByteArray>
#include <variant>

// A receipt as PNG bytes with its bitmap size and the pixels per point it was
// drawn at, so that its size in points (always 330 wide) can be recovered.
struct RenderedReceipt
{
    QByteArray pngData;
    int pixelWidth = 0;
    int pixelHeight = 0;
    double scale = 1.0; // 1 to 3

    friend bool operator==(const RenderedReceipt&, const RenderedReceipt&) = default;
};

// Bytes (a rendered receipt, or a PDF document) or why they could not be made.
template<typename T> class ReceiptRenderResult
{
public:
    ReceiptRenderResult(T value)
        : m_state(std::move(value))
    { }
    ReceiptRenderResult(ReceiptRenderError error)
        : m_state(error)
    { }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }
    // Only when ok().
    const T& value() const { return std::get<0>(m_state); }
    // Only when not ok().
    ReceiptRenderError error() const { return std::get<1>(m_state); }

private:
    std::variant<T, ReceiptRenderError> m_state;
};
