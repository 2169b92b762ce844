// The editor's 编译工程 and 运行 reach the project compiler.
#pragma once

namespace nd::maker {

void ConnectProjectCompiler();

}  // namespace nd::maker
