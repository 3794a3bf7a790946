// kivo-mcp: started by an AI assistant's client; speaks the Model Context
// Protocol on standard input and output and forwards tool calls to KivoIDE.
#include "uMcpBridge.h"

int main() { return kivo::mcp::MainProgram(); }
