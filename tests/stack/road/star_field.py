# Star positions and amplitudes for the road writers' synthetic frames.


def place(rng, stars, count, width, height, margin, apart, low, high):
    """Adds stars (x, y, amplitude) to `stars` until it holds `count`: uniform within `margin` of
    the edges, no two nearer than `apart`, amplitudes uniform in low .. high. Returns `stars`."""
    while len(stars) < count:
        x, y = rng.uniform(margin, width - margin), rng.uniform(margin, height - margin)
        if all((x - a) ** 2 + (y - b) ** 2 > apart ** 2 for a, b, _ in stars):
            stars.append((x, y, rng.uniform(low, high)))
    return stars
