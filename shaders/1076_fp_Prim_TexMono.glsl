// Primitives, monotone: as the textured program, then recoloured from green; blue
// is taken from the green already rescaled.
void main()
{
    vec4 colour = texture(AlbedoTexture, voutTexCoord) * voutColor;
    if (colour.a <= 0.01) discard;
    colour.r = colour.g * 240.0 / 255.0;
    colour.g = colour.g * 250.0 / 255.0;
    colour.b = colour.g * 180.0 / 255.0;
    fragColor = colour;
}
