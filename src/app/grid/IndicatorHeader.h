#pragma once

#include <QHeaderView>

class TContactGrid;

// The grid's row titles are the indicator column: the current row's mark (a triangle
// while browsing, a bar while editing, an asterisk while inserting), nothing else.
class IndicatorHeader : public QHeaderView
{
public:
    explicit IndicatorHeader(TContactGrid *grid);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintSection(QPainter *p, const QRect &rect, int logicalIndex) const override;

private:
    static constexpr int kWidth = 14;
    TContactGrid *m_grid;
};
