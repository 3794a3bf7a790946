# A map with the integer keys 1..n: each inserted, read back and removed one
# by one, the map left empty.
def main(n):
    m = {}
    for i in range(1, n + 1):
        m[i] = i

    s = 0
    for i in range(1, n + 1):
        s = s + m[i] % 500
    print("sum: " + str(s))

    for i in range(1, n + 1):
        del m[i]
    print("left: " + str(len(m)))


main(2000000)
