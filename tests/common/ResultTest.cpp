/*
 * Checks the type that holds either a value or an error: building it from either side, testing it,
 * reading each side, moving the value out, and the form without a value. Small helper functions
 * return both outcomes through plain return statements, so the implicit conversions are tested
 * along with the accessors.
 */
#include "common/Result.h"

#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

enum class Refusal { empty, tooLong };

struct Error
{
    Refusal refusal;
    // EXPECT_EQ needs this to compare whole errors.
    friend bool operator==(const Error&, const Error&) = default;
};

// A refusal converts to the error implicitly, as a kind converts to its
// error class in the callers.
struct KindedError
{
    KindedError(Refusal r)
        : refusal(r)
    { }
    Refusal refusal;
};

Result<QString, Error> parseName(const QString& text)
{
    if (text.isEmpty())
        return Error {Refusal::empty};
    // Three characters is the longest name accepted: "abc" passes, a fourth is refused.
    if (text.size() > 3)
        return Error {Refusal::tooLong};
    return text;
}

// The language applies only one user-defined conversion implicitly, so returning a bare Refusal
// compiles only because Result itself accepts something convertible to its error type.
Result<QString, KindedError> kinded(bool fail)
{
    if (fail)
        return Refusal::tooLong;
    return QStringLiteral("fine");
}

using Done = Result<void, Error>;

} // namespace

TEST(ResultTest, HoldsTheValueOrTheError)
{
    const auto good = parseName(QStringLiteral("abc"));
    ASSERT_TRUE(good.ok());
    EXPECT_TRUE(static_cast<bool>(good));
    EXPECT_EQ(good.value(), QStringLiteral("abc"));
    EXPECT_EQ(*good, QStringLiteral("abc"));
    EXPECT_EQ(good->size(), 3);

    const auto empty = parseName(QString());
    ASSERT_FALSE(empty.ok());
    EXPECT_FALSE(static_cast<bool>(empty));
    EXPECT_EQ(empty.error(), Error {Refusal::empty});

    const auto kindedFailure = kinded(true);
    ASSERT_FALSE(kindedFailure);
    EXPECT_EQ(kindedFailure.error().refusal, Refusal::tooLong);
    EXPECT_EQ(kinded(false).value(), QStringLiteral("fine"));
}

TEST(ResultTest, ReadingTheWrongSideIsCaught)
{
    // A caller that forgot to check ok() gets an exception, never the bytes of
    // the other side.
    EXPECT_ANY_THROW((void)parseName(QString()).value());
    EXPECT_ANY_THROW((void)parseName(QStringLiteral("a")).error());
    // A default-constructed Done is a success, so it has no error to read.
    EXPECT_ANY_THROW((void)Done().error());
}

TEST(ResultTest, FactoriesSayWhichSideWhenBothTypesAgree)
{
    // With the same type on both sides only the factories can tell them apart.
    const auto value = Result<std::string, std::string>::success("kept");
    const auto error = Result<std::string, std::string>::failure("refused");
    ASSERT_TRUE(value.ok());
    EXPECT_EQ(value.value(), "kept");
    ASSERT_FALSE(error.ok());
    EXPECT_EQ(error.error(), "refused");
}

TEST(ResultTest, MovesAValueOut)
{
    auto made = Result<std::unique_ptr<int>, Error>(std::make_unique<int>(7));
    ASSERT_TRUE(made.ok());
    // A unique_ptr cannot be copied, so this needs value() on an expiring result to give the
    // pointer up.
    std::unique_ptr<int> taken = std::move(made).value();
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, 7);

    auto edited = parseName(QStringLiteral("ab"));
    // value() must refer to the stored string: appending to a copy would leave "ab" behind.
    edited.value().append(u'c');
    EXPECT_EQ(*edited, QStringLiteral("abc"));
}

TEST(ResultTest, VoidResultCarriesOnlyTheError)
{
    const Done done;
    EXPECT_TRUE(done.ok());
    EXPECT_TRUE(Done::success().ok());

    const Done refused = Error {Refusal::tooLong};
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), Error {Refusal::tooLong});
    EXPECT_EQ(Done::failure(Error {Refusal::empty}).error(), Error {Refusal::empty});
}
