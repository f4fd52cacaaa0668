/*
 * Checks the notice shown at the end of a batch: its title, its body and whether it is shown at
 * all. Table rows go through one parameterized test, which also expects them to be worth telling;
 * separate tests cover a hostile library name and batches without files.
 */
#include "batch_summary.h"
#include "qt_print.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The summary's values are, in order, the library, files sent, files failed, files not sent and
// whether the batch was cancelled.
struct SummaryCase {
    BatchSummary summary;
    QString title;
    QString body;
};

// GoogleTest finds this by the argument's type, so it must stay in the same namespace as
// SummaryCase.
void PrintTo(const SummaryCase& c, std::ostream* out)
{
    *out << c.body.toStdString();
}

class Summary : public testing::TestWithParam<SummaryCase> {};

TEST_P(Summary, CountsInPortuguese)
{
    EXPECT_EQ(GetParam().summary.title(), GetParam().title);
    EXPECT_EQ(GetParam().summary.body(), GetParam().body);
    EXPECT_TRUE(GetParam().summary.worthTelling());
}

const QString library = u"Músicas do ensaio"_s;

// The title follows the cancelled flag alone: a batch where both files failed still reads "Envio
// concluído". In the body a zero count of failed or unsent files drops its part, while zero sent
// becomes "Nenhum arquivo enviado".
INSTANTIATE_TEST_SUITE_P(
    Table, Summary,
    testing::Values(
        SummaryCase{{library, 3, 1, 0, false},
                    u"Envio concluído"_s,
                    u"3 arquivos enviados para Músicas do ensaio; 1 com falha."_s},
        SummaryCase{{library, 1, 0, 0, false},
                    u"Envio concluído"_s,
                    u"1 arquivo enviado para Músicas do ensaio."_s},
        SummaryCase{{library, 12, 0, 0, false},
                    u"Envio concluído"_s,
                    u"12 arquivos enviados para Músicas do ensaio."_s},
        // Every file failed.
        SummaryCase{{library, 0, 2, 0, false},
                    u"Envio concluído"_s,
                    u"Nenhum arquivo enviado para Músicas do ensaio; 2 com falha."_s},
        // The connection failed on the first of three files.
        SummaryCase{
            {library, 0, 1, 2, false},
            u"Envio concluído"_s,
            u"Nenhum arquivo enviado para Músicas do ensaio; 1 com falha; 2 não enviados."_s},
        // Cancelled at 40 % of the second of three.
        SummaryCase{{library, 1, 0, 2, true},
                    u"Envio cancelado"_s,
                    u"1 arquivo enviado para Músicas do ensaio; 2 não enviados."_s},
        SummaryCase{{library, 2, 0, 1, true},
                    u"Envio cancelado"_s,
                    u"2 arquivos enviados para Músicas do ensaio; 1 não enviado."_s},
        SummaryCase{{library, 0, 0, 1, true},
                    u"Envio cancelado"_s,
                    u"Nenhum arquivo enviado para Músicas do ensaio; 1 não enviado."_s}));

// The library's name comes from the phone: in the notice it stays on one
// line and in its own direction.
TEST(Summary, TheLibraryNameIsShownSafely)
{
    // The outer parentheses keep the macro from splitting its arguments at the commas inside the
    // braces. The closing isolate comes before the full stop, which stays outside the name's
    // direction.
    EXPECT_EQ((BatchSummary{u"Fotos\n\u202E"_s, 1, 0, 0, false}.body()),
              u"1 arquivo enviado para \u2068Fotos\u240A\u202E\u2069."_s);
}

TEST(Summary, ABatchOfNoFilesIsNotWorthTelling)
{
    // Both values of the flag are tried, so cancelling alone does not make an empty batch worth a
    // notice.
    EXPECT_FALSE((BatchSummary{library, 0, 0, 0, false}.worthTelling()));
    EXPECT_FALSE((BatchSummary{library, 0, 0, 0, true}.worthTelling()));
}

} // namespace
