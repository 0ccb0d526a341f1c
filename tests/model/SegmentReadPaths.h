#pragma once

#include "app/model/ModelContextPrivate.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>

// Runs `body` twice: with whole-store visits reading the segments on the
// context's own connection, and with them read by worker connections
// (as a large store is read), so that both paths are held to one result.
inline void forEachSegmentReadPath(const std::function<void()>& body)
{
    const std::size_t usual = ModelContextPrivate::parallelSegmentReadMinimum;
    for (const std::size_t minimum : {std::numeric_limits<std::size_t>::max(), std::size_t(1)}) {
        SCOPED_TRACE(minimum == 1 ? "read by worker connections" : "read on the context's connection");
        ModelContextPrivate::parallelSegmentReadMinimum = minimum;
        body();
    }
    ModelContextPrivate::parallelSegmentReadMinimum = usual;
}
