/*
 * Defines the views' logging category, with output from warnings upwards by default.
 */
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcWorkspaceView, "brovana.workspace_view", QtWarningMsg)
