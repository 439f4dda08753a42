#include "model/IntervalIndex.h"

#include <QRandomGenerator>
#include <QTest>

#include <limits>
#include <tuple>

using namespace Qt::Literals::StringLiterals;

namespace {

using Index = IntervalIndex<QString>;
using Place = Index::Place;

constexpr qint64 lowest = std::numeric_limits<qint64>::min();
constexpr qint64 highest = std::numeric_limits<qint64>::max();

bool overlaps(const Place &place, qint64 from, qint64 to)
{
    if (place.start == place.end)
        return from <= place.start && place.start < to;
    return place.start < to && place.end > from;
}

// The names of the places that overlap [from, to), in place order: what the
// index must answer.
QStringList plainOverlap(QList<Place> places, qint64 from, qint64 to)
{
    std::sort(places.begin(), places.end(), [](const Place &a, const Place &b) {
        return std::tie(a.start, a.name, a.serial) < std::tie(b.start, b.name, b.serial);
    });
    QStringList names;
    for (const Place &place : places) {
        if (overlaps(place, from, to))
            names.append(place.name);
    }
    return names;
}

Index indexOf(const QList<Place> &places)
{
    Index index;
    for (const Place &place : places)
        index.insert(place, place.name);
    return index;
}

// Ends of items and ranges: mostly near a few points, so that they meet, and
// some anywhere on the line, its two ends included.
qint64 drawPoint(QRandomGenerator &random)
{
    const QList<qint64> anchors{lowest, -1000, 0, 1000, qint64(1) << 40, highest - 3000};
    switch (random.bounded(10)) {
    case 0:
        return lowest;
    case 1:
        return highest;
    case 2:
        return qint64(random.generate64());
    default:
        return anchors.at(random.bounded(int(anchors.size()))) + random.bounded(2000);
    }
}

} // namespace

class tst_IntervalIndex : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void findsWhatOverlaps_data();
    void findsWhatOverlaps();
    void randomPlacesMatchAPlainFilter_data();
    void randomPlacesMatchAPlainFilter();
};

void tst_IntervalIndex::findsWhatOverlaps_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<bool>("found");

    // The range is [100, 200).
    QTest::newRow("inside") << qint64(120) << qint64(130) << true;
    QTest::newRow("ends at the range start") << qint64(50) << qint64(100) << false;
    QTest::newRow("ends one after the range start") << qint64(50) << qint64(101) << true;
    QTest::newRow("starts at the range start") << qint64(100) << qint64(101) << true;
    QTest::newRow("starts at the last number") << qint64(199) << qint64(300) << true;
    QTest::newRow("starts at the range end") << qint64(200) << qint64(300) << false;
    QTest::newRow("one long, just before") << qint64(99) << qint64(100) << false;
    QTest::newRow("two long, across the range start") << qint64(99) << qint64(101) << true;
    QTest::newRow("no length at the range start") << qint64(100) << qint64(100) << true;
    QTest::newRow("no length at the range end") << qint64(200) << qint64(200) << false;
    QTest::newRow("the whole line") << lowest << highest << true;
    QTest::newRow("from the line's start") << lowest << qint64(150) << true;
    QTest::newRow("to the line's end") << qint64(150) << highest << true;
    QTest::newRow("from the line's start, ending before") << lowest << qint64(100) << false;
}

void tst_IntervalIndex::findsWhatOverlaps()
{
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QFETCH(bool, found);

    const QList<Place> places{
        {start, end, u"試験"_s, 1}, {90, 110, u"neighbour"_s, 2}, {150, 400, u"later"_s, 3}};
    Index index = indexOf(places);
    QCOMPARE(index.overlapping(100, 200).contains(u"試験"_s), found);
    QCOMPARE(index.overlapping(100, 200), plainOverlap(places, 100, 200));

    index.remove(places.first());
    QVERIFY(!index.overlapping(lowest, highest).contains(u"試験"_s));
    QCOMPARE(index.size(), 2);
}

void tst_IntervalIndex::randomPlacesMatchAPlainFilter_data()
{
    QTest::addColumn<quint32>("seed");
    for (const quint32 seed : {1u, 2u, 3u, 4u})
        QTest::addRow("seed %u", seed) << seed;
}

void tst_IntervalIndex::randomPlacesMatchAPlainFilter()
{
    QFETCH(quint32, seed);

    QRandomGenerator random(seed);
    QList<Place> places;
    for (int i = 0; i < 600; ++i) {
        const auto [start, end] = std::minmax({drawPoint(random), drawPoint(random)});
        places.append(Place{start, end, u"item%1"_s.arg(i), i});
    }
    Index index = indexOf(places);
    for (int round = 0; round < 200; ++round) {
        if (round % 4 == 0) {
            const Place gone = places.takeAt(random.bounded(int(places.size())));
            index.remove(gone);
        }
        const auto [from, to] = std::minmax({drawPoint(random), drawPoint(random)});
        if (from == to)
            continue;
        QCOMPARE(index.overlapping(from, to), plainOverlap(places, from, to));
    }
    QCOMPARE(index.size(), places.size());
}

QTEST_GUILESS_MAIN(tst_IntervalIndex)
#include "tst_IntervalIndex.moc"
