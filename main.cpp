#include <iostream>

int main() {
  std::cout << "---------- debut ------------" << std::endl;
  return 0;
}
