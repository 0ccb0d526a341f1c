#pragma once

#include "common/RawText.h"

// How a classification of local-PDF activity is applied: to one PDF in the
// session, to every PDF in the session, or as the default for PDFs seen later.
enum class LocalPDFClassificationScope { thisPDFInSession, allPDFsInSession, futureDefault };

template<> struct RawValueTraits<LocalPDFClassificationScope>
{
    using E = LocalPDFClassificationScope;
    static constexpr std::array cases {E::thisPDFInSession, E::allPDFsInSession, E::futureDefault};
    static constexpr std::array<std::string_view, 3> rawValues {
        "thisPDFInSession", "allPDFsInSession", "futureDefault"};
};
