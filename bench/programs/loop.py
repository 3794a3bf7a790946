# A plain counting loop: the cost of the loop itself and one add.
def count(rounds, n):
    total = 0
    for _ in range(rounds):
        for i in range(n):
            total = total + i
        # keeps the total inside 32 bits in every language
        total = total % 1000003
    return total


print("loop: " + str(count(2000, 60000)))
