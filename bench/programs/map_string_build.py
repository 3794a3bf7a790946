# A map with string keys built by concatenation at every use: inserted, read
# back and removed, the map left empty.
def main(n, rounds):
    m = {}
    for i in range(n):
        m["key" + str(i)] = i

    s = 0
    for p in range(rounds):
        for i in range(n):
            s = s + m["key" + str(i)] % 500
    print("sum: " + str(s))

    for i in range(n):
        del m["key" + str(i)]
    print("left: " + str(len(m)))


main(160000, 4)
