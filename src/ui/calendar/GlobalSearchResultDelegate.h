#pragma once

#include <QColor>
#include <QPixmap>
#include <QStyledItemDelegate>

// Paints the calendar search's rows as plain text: a heading in the
// secondary colour, or a result with its kind's symbol in blue, its title on
// one line, its date under it and a chevron at the end. Text is drawn, never
// read as markup.
class GlobalSearchResultDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int headingHeight = 30;
    static constexpr int resultHeight = 46;

    explicit GlobalSearchResultDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void paintHeading(QPainter &painter, const QStyleOptionViewItem &option,
                      const QModelIndex &index) const;
    void paintResult(QPainter &painter, const QStyleOptionViewItem &option,
                     const QModelIndex &index) const;
    const QPixmap &symbol(const QString &name, const QColor &color, int size) const;

    QFont m_titleFont;
    QFont m_dateFont;
    QFont m_headingFont;
    // Tinted symbols by name and colour, made once rather than on every paint.
    mutable QHash<QString, QPixmap> m_symbols;
};
