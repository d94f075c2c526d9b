#pragma once
// A cell of a list or grid whose column is narrower than its text shows the whole text in a
// tooltip; the column keeps its width (the printed reports follow the windows' columns).

class QAbstractItemView;

void Show_Cut_Texts_In_Tooltips(QAbstractItemView* view);
