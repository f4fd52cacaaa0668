// The failure-to-outcome table on its own: each failure kind against the
// line it gives and whether the batch stops, with no socket or file.
#include "failures.h"
#include "param_name.h"
#include "upload_outcome.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds failures as exception pointers, hands them to UploadOutcome::of with a file name and a
// count of files left, and compares the lines and flags that come back. A second parameterised
// suite feeds crafted names and replies to UploadOutcome::delivered, and the plain tests check the
// kept cause, a normal delivery and exceptions that have no outcome. The cases share only
// constants, so they can run in any order.
const QString unreachable = u" · O computador não conseguiu acessar o Android pela rede local."_s;

struct OutcomeCase {
    const char* label;
    // Held as a function so that the exception is made when the case runs, not while the table is
    // being registered.
    std::function<std::exception_ptr()> failure;
    // Files still waiting behind the failed one. Only the unreachable cases expect a line about
    // them: "state_error" also has 2 left and expects none.
    qsizetype remaining;
    // Compared as a whole, so a missing, extra or reordered line fails the case.
    QStringList lines;
    bool stops;
    // Counted as a failed file in the batch's summary.
    bool failed;
};

// Gives a factory for a Failure carrying `message`. The type is named at the call, so the pointer
// holds exactly that type, which must be copyable and constructible from a QString.
template <typename Failure> std::function<std::exception_ptr()> raise(QString message = {})
{
    // The message is captured by value because the factory runs long after raise() has returned.
    return [message] { return std::make_exception_ptr(Failure(message)); };
}

class Outcomes : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(Outcomes, FollowTheTable)
{
    const OutcomeCase& c = GetParam();
    const std::optional<UploadOutcome> outcome =
        UploadOutcome::of(c.failure(), u"a.mp3"_s, c.remaining);
    // Must stay an ASSERT: the checks below dereference the optional.
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->lines, c.lines);
    EXPECT_EQ(outcome->stopsBatch, c.stops);
    EXPECT_EQ(outcome->failed, c.failed);
}

// Cancelling, an unreachable phone and a changed destination stop the batch; the other failures
// let it go on. The unreachable cases walk the count: 0 left adds no second line, 1 takes the
// singular, 2 the plural. HttpError and FormatError show their own message after the name,
// StateError shows its message without the name, and the rest get a fixed text.
INSTANTIATE_TEST_SUITE_P(
    Failures, Outcomes,
    ::testing::Values(
        OutcomeCase{"cancelled",
                    [] { return UploadCancelled::instance(); },
                    2,
                    {u"a.mp3 · Envio cancelado."_s},
                    true,
                    false},
        OutcomeCase{"unreachable_none_left",
                    [] { return UploadConnectionFailed::instance(); },
                    0,
                    {u"a.mp3"_s + unreachable},
                    true,
                    true},
        OutcomeCase{"unreachable_one_left",
                    [] { return UploadConnectionFailed::instance(); },
                    1,
                    {u"a.mp3"_s + unreachable, u"1 arquivo restante não enviado."_s},
                    true,
                    true},
        OutcomeCase{"unreachable_two_left",
                    [] { return UploadConnectionFailed::instance(); },
                    2,
                    {u"a.mp3"_s + unreachable, u"2 arquivos restantes não enviados."_s},
                    true,
                    true},
        OutcomeCase{"state_error",
                    raise<StateError>(u"O destino mudou. Selecione os arquivos novamente."_s),
                    2,
                    {u"O destino mudou. Selecione os arquivos novamente."_s},
                    true,
                    false},
        OutcomeCase{"http_error",
                    raise<HttpError>(u"Biblioteca cheia."_s),
                    2,
                    {u"a.mp3 · Biblioteca cheia."_s},
                    false,
                    true},
        OutcomeCase{"format_error",
                    raise<FormatError>(u"Formato não aceito."_s),
                    2,
                    {u"a.mp3 · Formato não aceito."_s},
                    false,
                    true},
        OutcomeCase{"socket_error",
                    raise<SocketError>(u"Connection reset by peer"_s),
                    2,
                    {u"a.mp3 · Conexão interrompida."_s},
                    false,
                    true},
        OutcomeCase{"timeout",
                    raise<TimeoutError>(u"no reply"_s),
                    2,
                    {u"a.mp3 · Falha no envio."_s},
                    false,
                    true},
        OutcomeCase{"io_error",
                    raise<IoError>(u"Permission denied"_s),
                    2,
                    {u"a.mp3 · Falha no envio."_s},
                    false,
                    true},
        OutcomeCase{"type_error",
                    raise<TypeError>(u"not a string"_s),
                    0,
                    {u"a.mp3 · Falha no envio."_s},
                    false,
                    true}),
    ParamName());

// The texts the user does not see stay available for diagnostics.
TEST(Outcome, KeepsTheCauseBehindAFixedText)
{
    const auto outcome =
        UploadOutcome::of(std::make_exception_ptr(IoError(u"Permission denied"_s)), u"a.mp3"_s, 0);
    ASSERT_TRUE(outcome.has_value());
    // The line for an IoError says only "Falha no envio.", so the cause is where its message
    // survives.
    EXPECT_EQ(outcome->cause, u"Permission denied"_s);
}

TEST(Outcome, ADeliveredFileShowsTheReply)
{
    const UploadOutcome outcome = UploadOutcome::delivered(u"a.mp3"_s, u"guardado"_s);
    EXPECT_EQ(outcome.lines, QStringList{u"a.mp3 · guardado"_s});
    EXPECT_FALSE(outcome.stopsBatch);
    EXPECT_FALSE(outcome.failed);
}

struct CraftedCase {
    const char* label;
    QString name;
    QString reply;
    QString line;
};

class Crafted : public ::testing::TestWithParam<CraftedCase> {};

// Names and replies from outside can neither start a line of their own nor
// turn the outcome after them around; plain ones stay as they are.
TEST_P(Crafted, StayOnOneLineAndInTheirOwnDirection)
{
    const CraftedCase& c = GetParam();
    const UploadOutcome outcome = UploadOutcome::delivered(c.name, c.reply);
    // One list entry could still hold a raw line break, so the exact comparison below is what
    // proves the text stays on one line.
    ASSERT_EQ(outcome.lines.size(), 1);
    EXPECT_EQ(outcome.lines.first(), c.line);
}

// Line feed, carriage return, tab and delete become visible symbols, as \n turns into U+240A;
// U+2028, U+2029 and U+0085 become U+FFFD. A name with right-to-left letters or an override is
// wrapped in U+2068 and U+2069, which leaves the separator and reply outside. A U+2069 already in
// the name is replaced, or it would close the wrapping early.
INSTANTIATE_TEST_SUITE_P(
    Outside, Crafted,
    ::testing::Values(
        CraftedCase{"plain", u"a.mp3"_s, u"Recebido"_s, u"a.mp3 · Recebido"_s},
        CraftedCase{"forged_line_in_name", u"falso.mp3 · Recebido\nx.txt"_s, u"Falhou"_s,
                    u"falso.mp3 · Recebido\u240Ax.txt · Falhou"_s},
        CraftedCase{"line_separator_in_name", u"a\u2028b.mp3"_s, u"ok"_s, u"a\uFFFDb.mp3 · ok"_s},
        CraftedCase{"paragraph_separator_and_nel", u"a\u2029b\u0085.mp3"_s, u"ok"_s,
                    u"a\uFFFDb\uFFFD.mp3 · ok"_s},
        CraftedCase{"line_break_in_reply", u"a.mp3"_s, u"ok\r\nb.mp3 · Recebido"_s,
                    u"a.mp3 · ok\u240D\u240Ab.mp3 · Recebido"_s},
        CraftedCase{"unclosed_override", u"\u202Eabc.mp3"_s, u"Recebido"_s,
                    u"\u2068\u202Eabc.mp3\u2069 · Recebido"_s},
        CraftedCase{"isolate_closed_early", u"x\u2069\u202E.mp3"_s, u"ok"_s,
                    u"\u2068x\uFFFD\u202E.mp3\u2069 · ok"_s},
        CraftedCase{"hebrew_name", u"\u05E9\u05D9\u05E8.mp3"_s, u"ok"_s,
                    u"\u2068\u05E9\u05D9\u05E8.mp3\u2069 · ok"_s},
        CraftedCase{"tab_and_delete", u"a\tb\u007F.mp3"_s, u"ok"_s, u"a\u2409b\u2421.mp3 · ok"_s}),
    ParamName());

// A failure's line treats the name and the phone's words the same way.
TEST(Outcome, FailureLinesShowOutsideTextsSafely)
{
    // The line feed sits in both the name and the message, so cleaning just one of them fails the
    // test.
    const auto outcome =
        UploadOutcome::of(std::make_exception_ptr(HttpError(u"Sem espaço\nok"_s)), u"x\n.mp3"_s, 0);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->lines, QStringList{u"x\u240A.mp3 · Sem espaço\u240Aok"_s});
}

// A programming error is never a line: it has no outcome and passes on.
TEST(Outcome, ProgrammingErrorsHaveNone)
{
    // A logic_error is a std::exception, so this fails if of() gives every standard exception an
    // outcome.
    EXPECT_FALSE(
        UploadOutcome::of(std::make_exception_ptr(std::logic_error("broken")), u"a.mp3"_s, 0));
    // An int has no std::exception base, so a handler for that type alone would let it escape from
    // of().
    EXPECT_FALSE(UploadOutcome::of(std::make_exception_ptr(42), u"a.mp3"_s, 0));
}

} // namespace
