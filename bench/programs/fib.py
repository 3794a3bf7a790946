# Recursive calls: the cost of a call and a return.
def fib(n):
    if n < 2:
        return n
    return fib(n - 1) + fib(n - 2)


def main():
    total = 0
    for _ in range(5):
        total = total + fib(32)
    print("fib: " + str(total))


main()
