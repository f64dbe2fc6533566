// Shadow casters: depth and its square, for the shadow test of the receivers.
void main()
{
    float d = voutDepth.z / voutDepth.w;
    vec4 colour = vec4(d, d * d, 0.0, texture(AlbedoTexture1, voutTexCoord).a);
    if (colour.a <= 0.0) discard;
    fragColor = colour;
}
