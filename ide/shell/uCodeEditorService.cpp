#include "shell/uCodeEditorService.h"

#include "shell/IdeServices.h"
#include "shell/uProjectManager.h"

void ICodeEditorService::GoToLineAndColumn(TProjectNode* node, std::int32_t line, std::int32_t column) {
    const QString file = node ? node->FileName : QString();
    uOutputWin::Log(QString("\"%1\" line %2, column %3: the code editor is not built yet.").arg(file).arg(line).arg(column),
                    clLogNote);
}
